#include "ui/pages/FormTool.h"

#include "core/ControlSpans.h"

#include "audio/AudioRuntime.h"
#include "audio/relay/MixerControls.h"
#include "core/DecibelText.h"
#include "core/Levels.h"
#include "core/Settings.h"
#include "ui/widgets/Artwork.h"
#include "ui/widgets/MixingChannel.h"
#include "ui/widgets/MusicGauge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <cstdlib>

namespace velmaru {
namespace {

constexpr int ThresholdTop = 48;
constexpr int ThresholdHeight = 216;

} // namespace

TFormTool::TFormTool(AudioRuntime& runtime, QWidget* parent)
    : TPageForm(QStringLiteral("FormTool"), QStringLiteral("ツール"), parent),
      FEmergencyExit([] { std::_Exit(0); }), FRuntime(runtime) {
    resize(524, 377);
    buildConverter();
    buildEmergencyExit();
    buildSaveNow();
    buildOscillator();
    buildLevels(runtime.controls());
}

void TFormTool::buildLevels(MixerControls& controls) {
    auto* levels = placeControl(new QGroupBox(QStringLiteral("ライブインレベル調整"), this),
                                QStringLiteral("GroupLevel"), QRect(264, 4, 256, 300));
    const struct {
        QCheckBox** check;
        QString checkName;
        QString caption;
        QSlider** slider;
        QString sliderName;
        int x;
        int start;
        std::atomic<bool>& on;
        std::atomic<int>& level;
    } thresholds[] = {
        {&CheckGate, QStringLiteral("CheckGate"), QStringLiteral("ゲート"), &TrackGate,
         QStringLiteral("TrackGate"), 56, spans::threshold.highest, controls.gateOn, controls.gateThreshold},
        {&CheckLimitter, QStringLiteral("CheckLimitter"), QStringLiteral("リミッター"), &TrackLimitter,
         QStringLiteral("TrackLimitter"), 150, spans::threshold.lowest, controls.limiterOn,
         controls.limiterThreshold},
    };
    for (const auto& t : thresholds) {
        *t.check = placeControl(new QCheckBox(t.caption, levels), t.checkName, QRect(t.x, 22, 90, 22));
        bindFlag(*t.check, t.on);
        QSlider* slider =
            makeVerticalSlider(levels, t.sliderName, spans::threshold.lowest, spans::threshold.highest, true);
        slider->setGeometry(t.x + 20, ThresholdTop, 24, ThresholdHeight);
        slider->setValue(t.start);
        slider->setAccessibleName(t.caption);
        bindLevel(slider, t.level);
        *t.slider = slider;
    }
    addScaleLabels(levels, TrackLimitter->geometry(), TrackLimitter->geometry().right() + 6,
                   {QStringLiteral("0dB"), QStringLiteral("-40dB"), QStringLiteral("-80dB")});

    auto* subsonic = placeControl(new QGroupBox(QStringLiteral("ライブイン DCストップフィルタ"), this),
                                  QStringLiteral("GroupSubsonic"), QRect(264, 308, 256, 65));
    makeLatchingButton(subsonic, QStringLiteral("SpeedSubsonic"), QStringLiteral("STOP"), controls.dcStop)
        ->setGeometry(8, 24, 90, 30);

    LiveInGauge = placeControl(new TMusicGauge(levels), QStringLiteral("MusicGauge1"),
                               QRect(8, 48, 33, ThresholdHeight));
    LiveInGauge->setMinValue(-800);
    LiveInGauge->setMaxValue(0);
    LiveInGauge->setProgress(-800);
    CheckAGC = placeControl(new QCheckBox(QStringLiteral("AGC"), levels), QStringLiteral("CheckAGC"),
                            QRect(8, 272, 80, 22));
    connect(CheckAGC, &QCheckBox::toggled, this, [this](bool on) { FRuntime.setAgc(on); });
}

void TFormTool::buildOscillator() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("オシレータ"), this), QStringLiteral("GroupOsc"),
                               QRect(4, 220, 256, 153));
    EditHz = placeControl(new QLineEdit(QStringLiteral("440"), group), QStringLiteral("EditHz"),
                          QRect(8, 22, 80, 22));
    makeLabel(group, QStringLiteral("Hz"), QRect(92, 22, 24, 22))->setBuddy(EditHz);
    ComboWaveType =
        placeControl(new QComboBox(group), QStringLiteral("ComboWaveType"), QRect(120, 22, 128, 22));
    ComboWaveType->addItems({QStringLiteral("サイン波"), QStringLiteral("三角波"), QStringLiteral("矩形波"),
                             QStringLiteral("半波整流波"), QStringLiteral("ラウンド波"),
                             QStringLiteral("ホワイトノイズ")});
    ComboWaveType->setCurrentIndex(0);
    TrackWaveVol = placeControl(new QSlider(Qt::Horizontal, group), QStringLiteral("TrackWaveVol"),
                                QRect(8, 52, 240, 26));
    TrackWaveVol->setRange(0, 100);
    TrackWaveVol->setValue(50);
    OscillatorButton =
        placeControl(new QToolButton(group), QStringLiteral("SpeedButton1"), QRect(8, 86, 240, 30));
    OscillatorButton->setText(QStringLiteral("オシレータ ON/OFF"));
    OscillatorButton->setCheckable(true);

    // The generator reads the frequency and volume as they are now, also while it plays.
    const auto sendFrequency = [this] {
        bool ok = false;
        const double hz = EditHz->text().trimmed().toDouble(&ok);
        FRuntime.setTestToneFrequency(ok ? hz : 440.0);
    };
    sendFrequency();
    FRuntime.setTestToneVolume(TrackWaveVol->value());
    connect(EditHz, &QLineEdit::textChanged, this, sendFrequency);
    connect(TrackWaveVol, &QSlider::valueChanged, this,
            [this](int volume) { FRuntime.setTestToneVolume(volume); });
    connect(OscillatorButton, &QToolButton::toggled, this, &TFormTool::OscillatorButtonToggled);
}

void TFormTool::OscillatorButtonToggled(bool on) {
    if (on)
        FRuntime.startTestTone(ComboWaveType->currentIndex());
    else
        FRuntime.stopTestTone();
    EditHz->setEnabled(!on);
    ComboWaveType->setEnabled(!on);
}

void TFormTool::showLiveInPeak(int peak) {
    LiveInGauge->setProgress(levels::meterReading(peak));
}

void TFormTool::buildConverter() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("dB 変換器"), this), QStringLiteral("GroupdB"),
                               QRect(4, 4, 256, 84));
    EditdBSource = placeControl(new QLineEdit(QStringLiteral("0"), group), QStringLiteral("EditdBSource"),
                                QRect(8, 22, 80, 22));
    // At most five typed characters; a converted figure written into it is shown whole.
    EditdBSource->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,5}")), EditdBSource));
    makeLabel(group, QStringLiteral("dB"), QRect(92, 22, 24, 22))->setBuddy(EditdBSource);
    EditAmpSource = placeControl(new QLineEdit(QStringLiteral("1"), group), QStringLiteral("EditAmpSource"),
                                 QRect(8, 52, 160, 22));
    makeLabel(group, QStringLiteral("倍"), QRect(172, 52, 24, 22))->setBuddy(EditAmpSource);
    for (QLineEdit* box : {EditdBSource, EditAmpSource})
        box->installEventFilter(this);
    connect(EditdBSource, &QLineEdit::textChanged, this, &TFormTool::EditdBSourceChange);
    connect(EditAmpSource, &QLineEdit::textChanged, this, &TFormTool::EditAmpSourceChange);
}

void TFormTool::buildEmergencyExit() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("ソフトウェア強制終了"), this),
                               QStringLiteral("GroupBom"), QRect(4, 92, 256, 60));
    const auto step = [group](const char* name, const QString& caption, int x, bool enabled) {
        auto* button = placeControl(new QToolButton(group), QString::fromLatin1(name), QRect(x, 22, 72, 28));
        button->setText(caption);
        button->setEnabled(enabled);
        return button;
    };
    SpeedBom1 = step("SpeedBom1", QStringLiteral("→"), 8, true);
    SpeedBom2 = step("SpeedBom2", QStringLiteral("→"), 90, false);
    SpeedBom3 = step("SpeedBom3", QString(), 172, false);
    SpeedBom3->setIcon(artwork::standardIconAtSize(*SpeedBom3, QStyle::SP_BrowserStop));
    // Three clicks in order: each step arms the next.
    connect(SpeedBom1, &QToolButton::clicked, this, [this] {
        SpeedBom1->setEnabled(false);
        SpeedBom2->setEnabled(true);
    });
    connect(SpeedBom2, &QToolButton::clicked, this, [this] {
        SpeedBom2->setEnabled(false);
        SpeedBom3->setEnabled(true);
    });
    connect(SpeedBom3, &QToolButton::clicked, this, [this] { FEmergencyExit(); });
}

void TFormTool::buildSaveNow() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("設定保存"), this), QStringLiteral("GroupSave"),
                               QRect(4, 156, 256, 60));
    auto* saveNow = placeControl(new QPushButton(QStringLiteral("今すぐ設定保存"), group),
                                 QStringLiteral("BitBtn1"), QRect(8, 22, 160, 28));
    connect(saveNow, &QPushButton::clicked, this, &TFormTool::saveNowRequested);
}

bool TFormTool::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (watched == EditAmpSource)
            dBCriticalA = focused;
        else if (watched == EditdBSource)
            dBCriticalB = focused;
    }
    return TPageForm::eventFilter(watched, event);
}

void TFormTool::EditdBSourceChange(const QString& text) {
    if (!dBCriticalA)
        EditAmpSource->setText(decibel_text::amplitudeForDecibels(text));
}

void TFormTool::EditAmpSourceChange(const QString& text) {
    if (!dBCriticalB)
        EditdBSource->setText(decibel_text::decibelsForAmplitude(text));
}

void TFormTool::apply(const Settings& settings) {
    const LiveInSettings& in = settings.liveIn;
    CheckGate->setChecked(in.useGate);
    TrackGate->setValue(in.gatePosition);
    CheckLimitter->setChecked(in.useLimiter);
    TrackLimitter->setValue(in.limiterPosition);
}

void TFormTool::collect(Settings& settings) const {
    settings.liveIn = {CheckGate->isChecked(), TrackGate->value(), CheckLimitter->isChecked(),
                       TrackLimitter->value()};
}

} // namespace velmaru
