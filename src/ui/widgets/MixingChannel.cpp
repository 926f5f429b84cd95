#include "ui/widgets/MixingChannel.h"

#include "core/ControlSpans.h"

#include "core/Levels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmaru {
namespace {

constexpr int FaderTicks = 250;
// How far inside a vertical slider's ends the middle of its handle stops.
constexpr int SliderHandleReach = 8;
constexpr int ScaleLabelWidth = 44;
constexpr int ScaleLabelHeight = 16;

bool isEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QLabel* makeLabel(QWidget* parent, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void bindFlag(QAbstractButton* button, std::atomic<bool>& flag) {
    flag.store(button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, button, [&flag](bool on) { flag.store(on); });
}

void bindLevel(QAbstractSlider* slider, std::atomic<int>& level) {
    level.store(slider->value());
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                     [&level](int position) { level.store(position); });
}

QToolButton* makeLatchingButton(QWidget* parent, const QString& objectName, const QString& caption,
                                std::atomic<bool>& flag) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setCheckable(true);
    bindFlag(button, flag);
    return button;
}

QToolButton* makeMuteButton(QWidget* parent, const QString& objectName, std::atomic<bool>& muted) {
    return makeLatchingButton(parent, objectName, QStringLiteral("MUTE"), muted);
}

void followMute(QAbstractButton* button, std::atomic<bool>& muted, bool down) {
    const QSignalBlocker quiet(button);
    button->setChecked(down);
    muted.store(down);
}

QSlider* makeVerticalSlider(QWidget* parent, const QString& objectName, int minimum, int maximum,
                            bool minimumAtTop) {
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setObjectName(objectName);
    slider->setRange(minimum, maximum);
    slider->setInvertedAppearance(minimumAtTop);
    slider->setInvertedControls(minimumAtTop);
    return slider;
}

void addScaleLabels(QWidget* parent, const QRect& slider, int x, const QStringList& labels) {
    const int first = slider.top() + SliderHandleReach;
    const int last = slider.bottom() - SliderHandleReach;
    const int steps = std::max<int>(1, static_cast<int>(labels.size()) - 1);
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = new QLabel(labels.at(i), parent);
        label->setGeometry(x, first + (last - first) * i / steps - ScaleLabelHeight / 2, ScaleLabelWidth,
                           ScaleLabelHeight);
    }
}

QSlider* makePreamp(QWidget* parent, const QString& objectName, QRect geometry, std::atomic<int>& level) {
    QSlider* preamp =
        makeVerticalSlider(parent, objectName, spans::preamp.lowest, spans::preamp.highest, true);
    preamp->setGeometry(geometry);
    preamp->setValue(0);
    bindLevel(preamp, level);
    addScaleLabels(parent, geometry, geometry.right() + 4,
                   {QStringLiteral("+30dB"), QStringLiteral("-90dB")});
    return preamp;
}

QPushButton* makeNeutralButton(QWidget* parent, const QString& objectName, const QList<QSlider*>& sliders,
                               int position) {
    auto* button = new QPushButton(QStringLiteral("N"), parent);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("ニュートラル"));
    QObject::connect(button, &QPushButton::clicked, button, [sliders, position] {
        for (QSlider* slider : sliders)
            slider->setValue(position);
    });
    return button;
}

QString faderPercentText(int position) {
    return QString::number(-position / 10.0);
}

int faderPositionFromText(const QString& text, int minimum, int maximum) {
    bool ok = false;
    double percent = text.toDouble(&ok);
    if (!ok || std::isnan(percent))
        percent = 0.0;
    // Limited before the conversion to int, so a huge number cannot overflow it.
    const double position = std::clamp(-levels::roundEven(percent * 10.0), double(minimum), double(maximum));
    return static_cast<int>(position);
}

TMixingChannel::TMixingChannel(const MixingChannelDesign& design, QWidget* parent) : QWidget(parent) {
    FSlider = makeVerticalSlider(this, design.sliderName, spans::fader.lowest, spans::fader.highest, true);
    FSlider->setTickInterval(FaderTicks);
    FSlider->setTickPosition(QSlider::TicksBothSides);
    FSlider->setValue(spans::fader.lowest);
    FSlider->setAccessibleName(design.title + QStringLiteral(" 音量"));

    FNeutral = makeNeutralButton(this, design.neutralName, {FSlider}, design.neutralPosition);

    FValue = new QLineEdit(this);
    FValue->setObjectName(design.valueName);
    FValue->setAlignment(Qt::AlignRight);
    FValue->setAccessibleName(FSlider->accessibleName() + QStringLiteral(" %"));
    FValue->installEventFilter(this);
    auto* unit = new QLabel(QStringLiteral("%"), this);

    FMute = makeMuteButton(this, design.muteName, design.muted);
    FMute->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    FName = new QLabel(design.title, this);
    FName->setAlignment(Qt::AlignCenter);
    FName->setFrameShape(QFrame::Panel);
    FName->setFrameShadow(QFrame::Sunken);

    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(2);
    valueRow->addWidget(FValue);
    valueRow->addWidget(unit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(FSlider, 1, Qt::AlignHCenter);
    column->addWidget(FNeutral);
    column->addLayout(valueRow);
    column->addWidget(FMute);
    column->addWidget(FName);

    bindLevel(FSlider, design.level);
    connect(FSlider, &QSlider::valueChanged, this, &TMixingChannel::showPosition);
    showPosition(FSlider->value());

    for (QWidget* part : {static_cast<QWidget*>(FSlider), static_cast<QWidget*>(FNeutral),
                          static_cast<QWidget*>(FValue), static_cast<QWidget*>(FMute)})
        part->setEnabled(design.enabled);
}

bool TMixingChannel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FValue) {
        if (event->type() == QEvent::FocusOut)
            takeTypedValue();
        else if (isEnterKey(event)) {
            takeTypedValue();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMixingChannel::showPosition(int position) {
    FValue->setText(faderPercentText(position));
}

void TMixingChannel::takeTypedValue() {
    FSlider->setValue(faderPositionFromText(FValue->text(), FSlider->minimum(), FSlider->maximum()));
    // The slider may not have moved ('150' on a full fader), yet the box must show its position.
    showPosition(FSlider->value());
}

} // namespace velmaru
