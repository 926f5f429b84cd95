#include "ui/pages/FormInternal.h"

#include "core/ControlSpans.h"

#include "audio/relay/MixerControls.h"
#include "core/Settings.h"
#include "ui/widgets/MixingChannel.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace velmaru {
namespace {

// Trims in tenths of a dB, negated: the top end is +30 dB.

QGroupBox* makeGroup(QWidget* parent, const QString& objectName, const QString& caption, QRect geometry) {
    return placeControl(new QGroupBox(caption, parent), objectName, geometry);
}

QSlider* makeTrim(QWidget* group, const QString& objectName, std::atomic<int>& level) {
    QSlider* trim = makeVerticalSlider(group, objectName, spans::trim.lowest, spans::trim.highest, true);
    trim->setGeometry(10, 22, 22, 118);
    bindLevel(trim, level);
    return trim;
}

} // namespace

TFormInternal::TFormInternal(MixerControls& controls, QWidget* parent)
    : TPageForm(QStringLiteral("FormInternal"), QStringLiteral("インターナル"), parent), FControls(controls) {
    resize(524, 377);
    buildPlayer();
    buildTrims();

    QGroupBox* liveMuteGroup = makeGroup(this, QStringLiteral("GroupLiveMute"),
                                         QStringLiteral("ライブミュート"), QRect(344, 312, 176, 61));
    SpeedLiveMute = makeMuteButton(liveMuteGroup, QStringLiteral("SpeedLiveMute"), FControls.liveMute);
    SpeedLiveMute->setGeometry(8, 22, 160, 30);
    connect(SpeedLiveMute, &QToolButton::toggled, this, &TFormInternal::liveMuteToggled);
}

void TFormInternal::buildPlayer() {
    QGroupBox* player =
        makeGroup(this, QStringLiteral("GroupPlayer"), QStringLiteral("プレイヤー"), QRect(4, 4, 336, 369));

    QGroupBox* preamp = makeGroup(player, QStringLiteral("GroupIntlPre"), QStringLiteral("プリアンプ"),
                                  QRect(240, 16, 88, 232));
    FPlayerPreamp = makePreamp(preamp, QStringLiteral("IntlPreScrollBar"), QRect(10, 20, 22, 150),
                               FControls.playerPreamp);
    makeNeutralButton(preamp, QStringLiteral("BitIntlPreN"), {FPlayerPreamp}, 0)->setGeometry(8, 176, 72, 24);
    FPlayerMute = makeMuteButton(preamp, QStringLiteral("SpeedInternalMute"), FControls.playerPageMute);
    FPlayerMute->setGeometry(8, 202, 72, 24);

    // Hundredths of a dB; at -5000 and below the monitor is off.
    FPlayerMonitor = makeVerticalSlider(player, QStringLiteral("InternalVolume"), spans::monitorVolume.lowest,
                                        spans::monitorVolume.highest, false);
    FPlayerMonitor->setGeometry(272, 276, 24, 86);
    placeControl(new QLabel(QStringLiteral("モニター音量:"), player), QStringLiteral("LabelMonitor"),
                 QRect(240, 254, 88, 20))
        ->setBuddy(FPlayerMonitor);
    FPlayerMonitor->setValue(0);
    bindLevel(FPlayerMonitor, FControls.playerMonitor);
}

void TFormInternal::buildTrims() {
    QGroupBox* loopback = makeGroup(this, QStringLiteral("GroupVMix"),
                                    QStringLiteral("バーチャルミックス(Vista以降)"), QRect(344, 4, 176, 150));
    FLoopbackTrim = makeTrim(loopback, QStringLiteral("ScrollVMix"), FControls.loopbackTrim);

    // "工事中": the voice-chat link is not available.
    QGroupBox* voiceChatGroup =
        makeGroup(this, QStringLiteral("GroupBox2"), QStringLiteral("工事中"), QRect(344, 158, 176, 150));
    FVoiceChatTrim = makeTrim(voiceChatGroup, QStringLiteral("ScrollDest"), FControls.voiceChatTrim);
    voiceChatGroup->setEnabled(false);
}

void TFormInternal::apply(const Settings& settings) {
    const PlayerSettings& player = settings.player;
    FPlayerMute->setChecked(player.mute);
    FPlayerPreamp->setValue(player.preampPosition);
    FPlayerMonitor->setValue(player.monitorVolume);
    FVoiceChatTrim->setValue(player.voiceChatTrim);
    FLoopbackTrim->setValue(player.loopbackTrim);
}

void TFormInternal::collect(Settings& settings) const {
    PlayerSettings& player = settings.player;
    player.mute = FPlayerMute->isChecked();
    player.preampPosition = FPlayerPreamp->value();
    player.monitorVolume = FPlayerMonitor->value();
    player.voiceChatTrim = FVoiceChatTrim->value();
    player.loopbackTrim = FLoopbackTrim->value();
}

void TFormInternal::toggleLiveMute() {
    SpeedLiveMute->click();
}

void TFormInternal::setLiveMute(bool down) {
    followMute(SpeedLiveMute, FControls.liveMute, down);
}

} // namespace velmaru
