/*
 * Runs the internal player's state over one PlayerSource and the playlist. OpenFile drops any
 * current track and opens the new one. Play attaches the track to the PlayerPath mixer and runs
 * it; pause and Rewind stop it running but keep it attached, while Stop detaches and drops it.
 * Each transport change ends in updatePlaying, which informs the path and emits only when
 * IsPlaying flips. tick reports the position and detects the end of the track; trackEnded then
 * consults the listener, the jukebox link and the continuous and repeat flags. Playlist rows come
 * only from TagReader's recordRead signal.
 */
#include "player/InternalPlayer.h"

#include "audio/relay/PlayerPath.h"
#include "core/ControlSpans.h"
#include "player/PlayableFiles.h"
#include "player/PlayerSource.h"
#include "player/TimeText.h"

#include <algorithm>

namespace velmaru {

InternalPlayer::InternalPlayer(PlayerPath& path, std::atomic<int>& preamp, QObject* parent)
    : QObject(parent), FPath(path), FPreamp(preamp) {
    connect(&FTagReader, &TagReader::recordRead, this, &InternalPlayer::appendEntry);
}

InternalPlayer::~InternalPlayer() {
    // For the player's own steps, calling shutdown twice is harmless: closeTrack returns early,
    // and status and playing emit only on change.
    shutdown();
}

void InternalPlayer::shutdown() {
    FTagReader.stop();
    closeTrack();
    setStatus(TPlayStatus::Stop);
    updatePlaying();
}

void InternalPlayer::setStatus(TPlayStatus status) {
    if (status == FPlayStatus)
        return;
    FPlayStatus = status;
    Q_EMIT statusChanged(status);
}

void InternalPlayer::releasePause() {
    if (!FPauseDown)
        return;
    FPauseDown = false;
    Q_EMIT pauseDownChanged(false);
}

void InternalPlayer::updatePlaying() {
    // FPlaying caches the last value, so the path hears only transitions.
    const bool playing = IsPlaying();
    if (playing == FPlaying)
        return;
    FPlaying = playing;
    // The monitor copy reaches the DJ's output only while a track sounds.
    FPath.setPlaying(playing);
    Q_EMIT playingChanged(playing);
}

void InternalPlayer::closeTrack() {
    if (!FSource)
        return;
    FSource->setRunning(false);
    // A track that was opened but never played was never attached, so it is not detached.
    if (FAttached)
        FPath.detach(FSource.get());
    FSource.reset();
    FAttached = false;
    // Clearing the end flag keeps a finished track from marking the next one as ended.
    FSongFinal = false;
}

void InternalPlayer::OpenFile(const QString& path) {
    // Clearing FPosted gives each opened track exactly one end notification.
    FPosted = false;
    setStatus(TPlayStatus::Stop);
    releasePause();
    closeTrack();
    // One opening gives the tags and the stream; a file that cannot be decoded leaves no track.
    std::unique_ptr<FileStream> file = openPlayable(path);
    // A file that fails to open still updates StreamTag and streamPath and emits trackOpened, but
    // leaves no track open.
    FStreamTag = tagRecordOf(path, file.get());
    FStreamPath = path;
    if (file)
        FSource = std::make_shared<PlayerSource>(std::move(file));
    updatePlaying();
    Q_EMIT trackOpened();
}

void InternalPlayer::Play() {
    // Without a track nothing sounds and nothing changes.
    if (!FSource)
        return;
    // If attach returns false, the source runs but IsPlaying stays false, and the next Play tries
    // to attach again.
    if (!FAttached)
        FAttached = FPath.attach(FSource);
    FSource->setRunning(true);
    // A freshly attached track has nothing buffered in the mixer and a resumed one goes on from the
    // sound it had buffered, so it starts where it stands without seeking again.
    FPath.requestPreBuffer();
    releasePause();
    setStatus(TPlayStatus::Play);
    FPosted = false;
    updatePlaying();
}

void InternalPlayer::Stop() {
    closeTrack();
    setStatus(TPlayStatus::Stop);
    updatePlaying();
}

// Unlike Stop, Rewind keeps the track open and attached at byte 0.
void InternalPlayer::Rewind() {
    if (FSource) {
        FSource->file().seekBytes(0);
        FSource->setRunning(false);
    }
    setStatus(TPlayStatus::Stop);
    updatePlaying();
}

std::int64_t InternalPlayer::GetPosition() const {
    // Positions and lengths are bytes of the file stream, and 0 when no track is open.
    return FSource ? FSource->file().positionBytes() : 0;
}

void InternalPlayer::SetPosition(std::int64_t position) {
    if (FSource)
        FSource->file().seekBytes(position);
}

double InternalPlayer::Bytes2Second(std::int64_t bytes) const {
    return FSource ? FSource->file().bytesToSeconds(bytes) : 0.0;
}

std::int64_t InternalPlayer::GetMax() const {
    return FSource ? FSource->file().lengthBytes() : 0;
}

int InternalPlayer::GetVolume() const {
    // FPreamp holds negated dB; SetVolume(-6) stores 6 and GetVolume returns -6.
    return -FPreamp.load();
}

void InternalPlayer::SetVolume(int dB) {
    // The preamp's travel, +30 dB ... -90 dB.
    const int position = -std::clamp(dB, -spans::preamp.highest, -spans::preamp.lowest);
    FPreamp.store(position);
    Q_EMIT preampChanged(position);
}

bool InternalPlayer::IsPlaying() const {
    return FSource && FAttached && FSource->running() && !FSource->ended();
}

void InternalPlayer::PlayButton() {
    if (FPauseDown)
        setPauseDown(false);
    // A paused track has already resumed above, through Play, before the jukebox may play its own
    // track instead.
    if (FJukeboxPlay && FJukeboxPlay())
        return;
    Play();
}

void InternalPlayer::setPauseDown(bool down) {
    if (down && FSource) {
        // Records where the pause happened.
        FPausedChPos = GetPosition();
        FSource->setRunning(false);
        FPauseDown = true;
        setStatus(TPlayStatus::Paused);
    } else if (down) {
        // Nothing to pause: the button comes up again.
        FPauseDown = false;
        setStatus(TPlayStatus::Stop);
    } else {
        FPauseDown = false;
        // With no track open, Play returns early and the status stays as it was.
        Play();
    }
    // Emitted on every call, even when the state did not change.
    Q_EMIT pauseDownChanged(FPauseDown);
    updatePlaying();
}

void InternalPlayer::Next() {
    if (FJukeboxStep && FJukeboxStep(true))
        return;
    // There is no wrap: Next at the last row does nothing.
    if (FSongList.contains(FPlayIndex + 1))
        PlayEntry(FPlayIndex + 1);
}

void InternalPlayer::Previous() {
    if (FJukeboxStep && FJukeboxStep(false))
        return;
    if (FSongList.contains(FPlayIndex - 1))
        PlayEntry(FPlayIndex - 1);
}

void InternalPlayer::PlayEntry(int row) {
    const SongEntry* entry = FSongList.at(row);
    if (!entry)
        return;
    // OpenFile may run the listeners of its signals: the path is taken before.
    const QString path = entry->path;
    OpenFile(path);
    Play();
    // Set even when the file failed to open, so Next and Previous continue from this row.
    FPlayIndex = row;
}

void InternalPlayer::tick() {
    if (!FSource) {
        // With no track, tick reports zero and skips end detection.
        Q_EMIT positionChanged(0, 0, positionText(0.0));
        return;
    }
    const std::int64_t position = GetPosition();
    const std::int64_t length = GetMax();
    Q_EMIT positionChanged(position, length, positionText(Bytes2Second(position)));
    // The end is where the decoder ends, too: a file may announce more sound than it holds, or no
    // length at all.
    FSongFinal = (length > 0 && position >= length) || FSource->ended();
    updatePlaying();
    // While the end stays set and nothing replaces the track, trackEnded runs again on every tick.
    if (FSongFinal)
        trackEnded();
}

void InternalPlayer::trackEnded() {
    // The listener and the jukebox run once per opened track; the playlist choice below runs on
    // every tick that finds the end.
    if (!FPosted) {
        FPosted = true;
        if (FTrackEnd)
            FTrackEnd();
        if (FJukeboxStep && FJukeboxStep(true))
            return;
    }
    // Example with 5 rows at index 4: continuous with repeat plays row 0; repeat without
    // continuous replays row 4.
    const int index = FPlayIndex;
    if (FContinuous && FSongList.contains(index + 1))
        PlayEntry(index + 1);
    else if (FContinuous && FRepeat && FSongList.count() > 0)
        PlayEntry(0);
    else if (!FContinuous && FRepeat && FSongList.contains(index))
        PlayEntry(index);
}

void InternalPlayer::RegisterFile(const QString& path) {
    // Non-playable paths never reach the tag reader.
    if (isPlayableFile(path))
        FTagReader.read({path});
}

void InternalPlayer::addPaths(const QStringList& paths) {
    QStringList playable = droppedFiles(paths);
    // droppedFiles may expand folders and playlists into files of any kind, so they are filtered
    // again.
    playable.removeIf([](const QString& path) { return !isPlayableFile(path); });
    FTagReader.read(playable);
}

void InternalPlayer::appendEntry(const QString& path, const TTagRecord& record) {
    FSongList.append({path, record});
    const int row = FSongList.count() - 1;
    Q_EMIT rowsAppended(row, row);
}

bool InternalPlayer::removeEntry(int row) {
    // SongList decides validity; a refused row emits nothing, and FPlayIndex is not adjusted.
    if (!FSongList.remove(row))
        return false;
    Q_EMIT rowRemoved(row);
    return true;
}

bool InternalPlayer::moveEntryUp(int row) {
    if (!FSongList.moveUp(row))
        return false;
    Q_EMIT rowMoved(row, row - 1);
    return true;
}

bool InternalPlayer::moveEntryDown(int row) {
    if (!FSongList.moveDown(row))
        return false;
    Q_EMIT rowMoved(row, row + 1);
    return true;
}

void InternalPlayer::setJukebox(JukeboxStep step, JukeboxPlay play) {
    // Either callback may be empty; each caller tests it before calling.
    FJukeboxStep = std::move(step);
    FJukeboxPlay = std::move(play);
}

} // namespace velmaru
