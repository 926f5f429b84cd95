/*
 * Builds the live-input effects page: a group box, a ten-band equalizer with frequency labels, a
 * "use" check and a neutral button, and a preamp column with its own neutral button and the
 * live-mute button. apply() pushes the live section of Settings into these controls and collect()
 * reads it back, with slider k matching eqPositions[k]. A click on the mute button is re-announced
 * as liveMuteToggled, and setLiveMute makes it follow the other pages through followMute.
 */
#include "ui/FormEffect.h"

#include "core/ControlSpans.h"

#include "audio/MixerControls.h"
#include "core/Settings.h"
#include "ui/MixingChannel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

// Column layout of the band sliders, in pixels. Band k's column starts at 52 + 32k, so the last
// band (k = 9) spans 340 to 372, and the neutral button starts at 52 + 320 + 8 = 380 with its 40
// pixels ending inside the 424-wide group.
constexpr int EqLeft = 52;
constexpr int EqPitch = 32;
constexpr int EqTop = 48;
constexpr int EqHeight = 180;

// apply() and collect() index live.eqPositions by slider index, so this page's band count has to
// equal the settings' band count.
static_assert(TFormEffect::EqBands == LiveSettings::EqBands);

} // namespace

TFormEffect::TFormEffect(MixerControls& controls, QWidget* parent)
    : TPageForm(QStringLiteral("FormEffect"), QStringLiteral("ライブインエフェクト"), parent),
      FControls(controls) {
    resize(524, 377);
    placeControl(new QGroupBox(QStringLiteral("ライブエフェクト"), this), QStringLiteral("GroupFX"),
                 QRect(4, 4, 424, 76));
    buildEqualizer();
    buildPreamp();
}

void TFormEffect::buildEqualizer() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("ライブイコライザー"), this),
                               QStringLiteral("GroupEq"), QRect(4, 84, 424, 289));
    CheckUseEq = placeControl(new QCheckBox(QStringLiteral("使用する"), group), QStringLiteral("CheckUseEq"),
                              QRect(8, 20, 120, 22));

    // Captions in slider order: bands[k] labels EqScrollBar[k].
    const QString bands[EqBands] = {QStringLiteral("32"),  QStringLiteral("64"),  QStringLiteral("125"),
                                    QStringLiteral("250"), QStringLiteral("500"), QStringLiteral("1k"),
                                    QStringLiteral("2k"),  QStringLiteral("4k"),  QStringLiteral("8k"),
                                    QStringLiteral("16k")};
    for (int k = 0; k < EqBands; ++k) {
        const int x = EqLeft + k * EqPitch;
        QSlider* bar = makeVerticalSlider(group, QStringLiteral("EqScrollBar%1").arg(k + 1),
                                          spans::eqBand.lowest, spans::eqBand.highest, true);
        // Centres the 22-pixel bar in its 32-pixel column: (32 - 22) / 2 = 5 pixels in from the
        // column's left edge.
        bar->setGeometry(x + (EqPitch - 22) / 2, EqTop, 22, EqHeight);
        bar->setValue(0);
        EqScrollBar[static_cast<std::size_t>(k)] = bar;
        auto* label = new QLabel(bands[k], group);
        label->setAlignment(Qt::AlignCenter);
        // The label spans the whole column just under the bar (at 48 + 180 + 2 = 230), so it stays
        // centred under it.
        label->setGeometry(x, EqTop + EqHeight + 2, EqPitch, 16);
    }
    // The loop has filled every entry by now, so front() is the 32 Hz bar; the scale labels line
    // up with its top and bottom.
    const QRect firstBar = EqScrollBar.front()->geometry();
    addScaleLabels(group, firstBar, 8, {QStringLiteral("+12dB"), QStringLiteral("-12dB")});

    // One button returns all ten bars to 0, the position each bar started at.
    QPushButton* neutral = makeNeutralButton(group, QStringLiteral("BitEqN"),
                                             QList<QSlider*>(EqScrollBar.begin(), EqScrollBar.end()), 0);
    // Vertically centred on the bars: 48 + 90 - 12 = 126, half of the button's 24-pixel height
    // above the bars' midpoint.
    neutral->setGeometry(EqLeft + EqBands * EqPitch + 8, EqTop + EqHeight / 2 - 12, 40, 24);
}

void TFormEffect::buildPreamp() {
    auto* group = placeControl(new QGroupBox(QStringLiteral("プリアンプ"), this), QStringLiteral("GroupPre"),
                               QRect(432, 4, 88, 369));
    PreScrollBar =
        makePreamp(group, QStringLiteral("PreScrollBar"), QRect(10, 22, 22, 260), FControls.livePreamp);
    makeNeutralButton(group, QStringLiteral("BitPreN"), {PreScrollBar}, 0)->setGeometry(8, 290, 72, 24);
    SpeedLiveMute = makeMuteButton(group, QStringLiteral("SpeedLiveMute"), FControls.liveMute);
    SpeedLiveMute->setGeometry(8, 320, 72, 40);
    // Only this page's own button is announced; setLiveMute changes the same button without
    // emitting again.
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormEffect::liveMuteToggled);
}

void TFormEffect::apply(const Settings& settings) {
    const LiveSettings& live = settings.live;
    // Set as by hand, so that the linked live mutes follow.
    SpeedLiveMute->setChecked(live.mute);
    PreScrollBar->setValue(live.preampPosition);
    CheckUseEq->setChecked(live.useEq);
    // Bounded by the slider array, whose size the static_assert ties to the settings' band count.
    for (std::size_t band = 0; band < EqScrollBar.size(); ++band)
        EqScrollBar[band]->setValue(live.eqPositions[band]);
}

void TFormEffect::collect(Settings& settings) const {
    LiveSettings& live = settings.live;
    live.mute = SpeedLiveMute->isChecked();
    live.preampPosition = PreScrollBar->value();
    live.useEq = CheckUseEq->isChecked();
    for (std::size_t band = 0; band < EqScrollBar.size(); ++band)
        live.eqPositions[band] = EqScrollBar[band]->value();
}

void TFormEffect::setLiveMute(bool down) {
    // Followed quietly, so the linked pages do not bounce the change back to each other.
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
