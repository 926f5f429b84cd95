/*
 * Builds the live-in level group of the tool page from a two-row table, one checkbox and one
 * vertical threshold slider each for the gate and the limiter. Each control is bound to its
 * MixerControls atomic through bindFlag or bindLevel. A latching STOP button is bound to
 * controls.dcStop. apply() and collect() move the four gate and limiter values between the
 * controls and the liveIn section of Settings.
 */
#include "ui/FormTool.h"

#include "core/ControlSpans.h"

#include "audio/MixerControls.h"
#include "core/Settings.h"
#include "ui/MixingChannel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

constexpr int ThresholdTop = 48;
constexpr int ThresholdHeight = 216;

} // namespace

TFormTool::TFormTool(MixerControls& controls, QWidget* parent)
    : TPageForm(QStringLiteral("FormTool"), QStringLiteral("ツール"), parent) {
    resize(524, 377);

    auto* levels = placeControl(new QGroupBox(QStringLiteral("ライブインレベル調整"), this),
                                QStringLiteral("GroupLevel"), QRect(264, 4, 256, 300));
    // One row per threshold; the pointer members fill the page's fields, and the references name
    // the atomics each pair drives.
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
        // The start value is set before bindLevel ties the slider to its atomic.
        slider->setValue(t.start);
        bindLevel(slider, t.level);
        *t.slider = slider;
    }
    // The scale sits right of the limiter bar: with the bar at x 170 to 193, the labels start at
    // 193 + 6 = 199.
    addScaleLabels(levels, TrackLimitter->geometry(), TrackLimitter->geometry().right() + 6,
                   {QStringLiteral("0dB"), QStringLiteral("-40dB"), QStringLiteral("-80dB")});

    auto* subsonic = placeControl(new QGroupBox(QStringLiteral("ライブイン DCストップフィルタ"), this),
                                  QStringLiteral("GroupSubsonic"), QRect(264, 308, 256, 65));
    makeLatchingButton(subsonic, QStringLiteral("SpeedSubsonic"), QStringLiteral("STOP"), controls.dcStop)
        ->setGeometry(8, 24, 90, 30);
}

void TFormTool::apply(const Settings& settings) {
    const LiveInSettings& in = settings.liveIn;
    CheckGate->setChecked(in.useGate);
    TrackGate->setValue(in.gatePosition);
    CheckLimitter->setChecked(in.useLimiter);
    TrackLimitter->setValue(in.limiterPosition);
}

void TFormTool::collect(Settings& settings) const {
    // The brace order must follow LiveInSettings' member order, matching apply(): gate use, gate
    // position, limiter use, limiter position.
    settings.liveIn = {CheckGate->isChecked(), TrackGate->value(), CheckLimitter->isChecked(),
                       TrackLimitter->value()};
}

} // namespace velmaru
