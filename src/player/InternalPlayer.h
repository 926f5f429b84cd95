#pragma once

#include "player/PlayerControl.h"
#include "player/SongList.h"
#include "player/TagReader.h"
#include "player/TagRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmaru {

class PlayerPath;
class PlayerSource;

enum class TPlayStatus { Play, Stop, Paused };

// The internal player: one track at a time, decoded into the player's mixer, and the playlist it
// plays from. It mixes nothing itself: the relay thread reads the mixer and applies the player's
// gains. The page's buttons, its timer, the receiver's commands and the media keys all come here;
// everything runs on the main thread.
//
// A track is "open" (Stream) once OpenFile has decoded its start; Play attaches it to the mixer
// and runs it. Pause keeps it attached but silent. End of track is noticed by tick(), once a
// second, and acted on once per opened track: the track-end listener is told, then the jukebox
// link or continuous play and repeat choose what follows.
class InternalPlayer : public QObject, public PlayerControl {
    Q_OBJECT

public:
    // The jukebox link, a desktop jukebox that chooses the tracks: `step` goes to its next (forward)
    // or previous track, `play` plays its current one; each returns whether the link handled it.
    // Empty while the link is off.
    using JukeboxStep = std::function<bool(bool forward)>;
    using JukeboxPlay = std::function<bool()>;

    // `preamp` is the player's preamp position (whole dB, negated), which the relay thread reads.
    InternalPlayer(PlayerPath& path, std::atomic<int>& preamp, QObject* parent = nullptr);
    ~InternalPlayer() override;

    // PlayerControl.
    void OpenFile(const QString& path) override;
    void Play() override;
    void Stop() override;
    void Rewind() override;
    std::int64_t GetPosition() const override;
    void SetPosition(std::int64_t position) override;
    double Bytes2Second(std::int64_t bytes) const override;
    std::int64_t GetMax() const override;
    int GetVolume() const override;
    void SetVolume(int dB) override;
    // A track open, attached and running, not yet played to its end.
    bool IsPlaying() const override;
    void setTrackEndListener(std::function<void()> listener) override { FTrackEnd = std::move(listener); }

    // The page's buttons.
    // ToolIntlPlay: resumes a paused track, then plays the jukebox's track or this one.
    void PlayButton();
    // ToolIntlPause pressed down (true) or released. It stays down only over an open track.
    void setPauseDown(bool down);
    bool pauseDown() const { return FPauseDown; }
    // ToolIntlNext and ToolIntlPrev: the jukebox's next or previous track, else the playlist's.
    void Next();
    void Previous();
    // ToolPlay and a double-click: opens and plays entry `row`; nothing out of range.
    void PlayEntry(int row);
    // ToolCont and ToolRepeat.
    void setContinuous(bool on) { FContinuous = on; }
    void setRepeat(bool on) { FRepeat = on; }
    // Timer2, every second: position, time label, end of track.
    void tick();

    // The playlist.
    const SongList& playlist() const { return FSongList; }
    // Appends a file with one of the seven extensions, its tags read on a worker; ignores others.
    // Files appear in the order asked, each once its tags are read.
    void RegisterFile(const QString& path);
    // Dropped or chosen paths: folders and playlist files give their files (droppedFiles).
    void addPaths(const QStringList& paths);
    // Files asked for that are not in the list yet.
    int filesPending() const { return FTagReader.pending(); }
    // ToolDelete, ToolUp, ToolDown; each returns whether the list changed. PlayIndex stays.
    bool removeEntry(int row);
    bool moveEntryUp(int row);
    bool moveEntryDown(int row);

    // The state the page and other programs see.
    bool trackOpen() const { return FSource != nullptr; }
    // Tags and path of the last opened file (kept after Stop).
    const TTagRecord& StreamTag() const { return FStreamTag; }
    const QString& streamPath() const { return FStreamPath; }
    int PlayIndex() const { return FPlayIndex; }
    TPlayStatus PlayStatus() const { return FPlayStatus; }
    bool SongFinal() const { return FSongFinal; }
    bool Posted() const { return FPosted; }
    std::int64_t PausedChPos() const { return FPausedChPos; }

    void setJukebox(JukeboxStep step, JukeboxPlay play);

    // Exit: the track stops and leaves the mixer, tag reading ends; the sound path goes next.
    void shutdown();

Q_SIGNALS:
    void statusChanged(velmaru::TPlayStatus status);
    // IsPlaying() changed (it also ends when a track has played to its end).
    void playingChanged(bool playing);
    // The pause button's state changed (released by the player, or pressed by someone else).
    void pauseDownChanged(bool down);
    // A file was opened: StreamTag() holds its tags.
    void trackOpened();
    // Each tick: the position and length in bytes and the time label's text.
    void positionChanged(qint64 position, qint64 length, const QString& timeText);
    // Playlist rows: appended, removed, or moved one place.
    void rowsAppended(int first, int last);
    void rowRemoved(int row);
    void rowMoved(int from, int to);
    // SetVolume moved the preamp (position, negated dB): the page's slider follows.
    void preampChanged(int position);

private:
    void setStatus(TPlayStatus status);
    void releasePause();
    void closeTrack();
    void updatePlaying();
    void trackEnded();
    void appendEntry(const QString& path, const TTagRecord& record);

    PlayerPath& FPath;
    std::atomic<int>& FPreamp;
    SongList FSongList;

    std::shared_ptr<PlayerSource> FSource; // Stream
    bool FAttached = false;
    TTagRecord FStreamTag;
    QString FStreamPath;
    int FPlayIndex = 0;
    TPlayStatus FPlayStatus = TPlayStatus::Stop;
    bool FSongFinal = false;
    bool FPosted = false;
    std::int64_t FPausedChPos = 0;
    bool FPauseDown = false;
    bool FContinuous = false;
    bool FRepeat = false;
    // What the relay thread was last told.
    bool FPlaying = false;

    std::function<void()> FTrackEnd;
    JukeboxStep FJukeboxStep;
    JukeboxPlay FJukeboxPlay;

    // Last: cancelled and joined before anything it delivers to goes.
    TagReader FTagReader;
};

} // namespace velmaru
