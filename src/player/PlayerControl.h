#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace velmaru {

// The internal player's operations as other programs steer them through the receiver (numbered
// commands) and as the desktop's media keys do. Positions and lengths are byte offsets into the
// decoded sound of the open track. All calls run on the main thread.
class PlayerControl {
public:
    virtual ~PlayerControl() = default;

    // Opens a file as the current track, silent until Play().
    virtual void OpenFile(const QString& path) = 0;
    virtual void Play() = 0;
    // Stops and forgets the current track.
    virtual void Stop() = 0;
    // Back to the beginning, stopped; Play() starts it again.
    virtual void Rewind() = 0;
    // 0 when no track is open.
    virtual std::int64_t GetPosition() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual double Bytes2Second(std::int64_t bytes) const = 0;
    virtual std::int64_t GetMax() const = 0;
    // The preamp in dB.
    virtual int GetVolume() const = 0;
    virtual void SetVolume(int dB) = 0;
    virtual bool IsPlaying() const = 0;
    // Called at most once per opened track when it has played to its end; empty: nobody is told.
    virtual void setTrackEndListener(std::function<void()> listener) = 0;
};

} // namespace velmaru
