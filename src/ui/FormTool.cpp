#include "ui/FormTool.h"

#include "audio/MixerControls.h"
#include "ui/MixingChannel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

constexpr int ThresholdMinimum = 0;   // 0 dB
constexpr int ThresholdMaximum = 800; // -80 dB
constexpr int ThresholdTop = 48;
constexpr int ThresholdHeight = 216;

} // namespace

TFormTool::TFormTool(MixerControls& controls, QWidget* parent)
    : TPageForm(QStringLiteral("FormTool"), QStringLiteral("ツール"), parent) {
    resize(524, 377);

    GroupLevel = placeControl(new QGroupBox(QStringLiteral("ライブインレベル調整"), this),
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
         QStringLiteral("TrackGate"), 56, ThresholdMaximum, controls.gateOn, controls.gateThreshold},
        {&CheckLimitter, QStringLiteral("CheckLimitter"), QStringLiteral("リミッター"), &TrackLimitter,
         QStringLiteral("TrackLimitter"), 150, ThresholdMinimum, controls.limiterOn,
         controls.limiterThreshold},
    };
    for (const auto& t : thresholds) {
        *t.check = placeControl(new QCheckBox(t.caption, GroupLevel), t.checkName, QRect(t.x, 22, 90, 22));
        bindFlag(*t.check, t.on);
        QSlider* slider =
            makeVerticalSlider(GroupLevel, t.sliderName, ThresholdMinimum, ThresholdMaximum, true);
        slider->setGeometry(t.x + 20, ThresholdTop, 24, ThresholdHeight);
        slider->setValue(t.start);
        bindLevel(slider, t.level);
        *t.slider = slider;
    }
    addScaleLabels(GroupLevel, TrackLimitter->geometry(), TrackLimitter->geometry().right() + 6,
                   {QStringLiteral("0dB"), QStringLiteral("-40dB"), QStringLiteral("-80dB")});

    GroupSubsonic = placeControl(new QGroupBox(QStringLiteral("ライブイン DCストップフィルタ"), this),
                                 QStringLiteral("GroupSubsonic"), QRect(264, 308, 256, 65));
    SpeedSubsonic = makeLatchingButton(GroupSubsonic, QStringLiteral("SpeedSubsonic"), QStringLiteral("STOP"),
                                       controls.dcStop);
    SpeedSubsonic->setGeometry(8, 24, 90, 30);
}

} // namespace velmaru
