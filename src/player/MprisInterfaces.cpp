/*
 * Forwards MPRIS D-Bus property reads and calls through the MprisPlayer that owns both adaptors.
 * Status and metadata come from MprisPlayer; position and transport calls go to the
 * InternalPlayer's button-level methods.
 */
#include "player/MprisInterfaces.h"

#include "player/InternalPlayer.h"
#include "player/MprisPlayer.h"

#include <cmath>

namespace velmaru {

MprisRootInterface::MprisRootInterface(MprisPlayer* player) : QDBusAbstractAdaptor(player) {}

MprisPlayerInterface::MprisPlayerInterface(MprisPlayer* player)
    : QDBusAbstractAdaptor(player), FPlayer(*player) {}

QString MprisPlayerInterface::PlaybackStatus() const {
    return FPlayer.playbackStatus();
}

QVariantMap MprisPlayerInterface::Metadata() const {
    return FPlayer.metadata();
}

qlonglong MprisPlayerInterface::Position() const {
    const InternalPlayer& player = FPlayer.player();
    // MPRIS reports position in microseconds; 2.5 s becomes 2500000.
    return std::llround(player.Bytes2Second(player.GetPosition()) * 1e6);
}

void MprisPlayerInterface::Play() {
    FPlayer.player().PlayButton();
}

void MprisPlayerInterface::Pause() {
    // Only a sounding track is paused, so Pause on a stopped or already paused track does nothing.
    if (FPlayer.player().IsPlaying())
        FPlayer.player().setPauseDown(true);
}

void MprisPlayerInterface::PlayPause() {
    if (FPlayer.player().IsPlaying())
        FPlayer.player().setPauseDown(true);
    else
        FPlayer.player().PlayButton();
}

void MprisPlayerInterface::Stop() {
    // MPRIS Stop maps to Rewind, which keeps the track open at its start rather than closing it.
    FPlayer.player().Rewind();
}

void MprisPlayerInterface::Next() {
    FPlayer.player().Next();
}

void MprisPlayerInterface::Previous() {
    FPlayer.player().Previous();
}

} // namespace velmaru
