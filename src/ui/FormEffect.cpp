#include "ui/FormEffect.h"

#include "audio/MixerControls.h"
#include "ui/MixingChannel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

constexpr int EqMinimum = -12;
constexpr int EqMaximum = 12;
constexpr int EqLeft = 52;
constexpr int EqPitch = 32;
constexpr int EqTop = 48;
constexpr int EqHeight = 180;

} // namespace

TFormEffect::TFormEffect(MixerControls& controls, QWidget* parent)
    : TPageForm(QStringLiteral("FormEffect"), QStringLiteral("ライブインエフェクト"), parent),
      FControls(controls) {
    resize(524, 377);
    GroupFX = placeControl(new QGroupBox(QStringLiteral("ライブエフェクト"), this), QStringLiteral("GroupFX"),
                           QRect(4, 4, 424, 76));
    buildEqualizer();
    buildPreamp();
}

void TFormEffect::buildEqualizer() {
    GroupEq = placeControl(new QGroupBox(QStringLiteral("ライブイコライザー"), this),
                           QStringLiteral("GroupEq"), QRect(4, 84, 424, 289));
    CheckUseEq = placeControl(new QCheckBox(QStringLiteral("使用する"), GroupEq),
                              QStringLiteral("CheckUseEq"), QRect(8, 20, 120, 22));

    const QString bands[EqBands] = {QStringLiteral("32"),  QStringLiteral("64"),  QStringLiteral("125"),
                                    QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("1k"),
                                    QStringLiteral("2k"),  QStringLiteral("4k"),  QStringLiteral("8k"),
                                    QStringLiteral("16k")};
    for (int k = 0; k < EqBands; ++k) {
        const int x = EqLeft + k * EqPitch;
        QSlider* bar = makeVerticalSlider(GroupEq, QStringLiteral("EqScrollBar%1").arg(k + 1), EqMinimum,
                                          EqMaximum, true);
        bar->setGeometry(x + (EqPitch - 22) / 2, EqTop, 22, EqHeight);
        bar->setValue(0);
        EqScrollBar[static_cast<std::size_t>(k)] = bar;
        auto* label = new QLabel(bands[k], GroupEq);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(x, EqTop + EqHeight + 2, EqPitch, 16);
    }
    const QRect firstBar = EqScrollBar.front()->geometry();
    addScaleLabels(GroupEq, firstBar, 8, {QStringLiteral("+12dB"), QStringLiteral("-12dB")});

    BitEqN = makeNeutralButton(GroupEq, QStringLiteral("BitEqN"),
                               QList<QSlider*>(EqScrollBar.begin(), EqScrollBar.end()), 0);
    BitEqN->setGeometry(EqLeft + EqBands * EqPitch + 8, EqTop + EqHeight / 2 - 12, 40, 24);
}

void TFormEffect::buildPreamp() {
    GroupPre = placeControl(new QGroupBox(QStringLiteral("プリアンプ"), this), QStringLiteral("GroupPre"),
                            QRect(432, 4, 88, 369));
    PreScrollBar =
        makePreamp(GroupPre, QStringLiteral("PreScrollBar"), QRect(10, 22, 22, 260), FControls.livePreamp);
    BitPreN = makeNeutralButton(GroupPre, QStringLiteral("BitPreN"), {PreScrollBar}, 0);
    BitPreN->setGeometry(8, 290, 72, 24);
    SpeedLiveMute = makeMuteButton(GroupPre, QStringLiteral("SpeedLiveMute"), FControls.liveMute);
    SpeedLiveMute->setGeometry(8, 320, 72, 40);
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormEffect::liveMuteToggled);
}

void TFormEffect::setLiveMute(bool down) {
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
