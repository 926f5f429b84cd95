#pragma once

#include <QString>

namespace velmaru {

// What the sound board asks of its ten pads (numbered 1 ... 10); the window never sees a stream.
// Calls for a pad number out of range, or for an empty pad, do nothing.
class PadPlayer {
public:
    virtual ~PadPlayer() = default;

    // Replaces the pad's sound with the file at `path` on the output device, stopped. False when it
    // cannot be played (an empty path among them): the pad is then empty.
    virtual bool load(int pad, const QString& path) = 0;
    // From the start, also while it plays.
    virtual void play(int pad) = 0;
    virtual void stop(int pad) = 0;
    // 0.0 ... 1.0 of the file's own level; kept for sounds loaded later.
    virtual void setVolume(int pad, double volume) = 0;
};

} // namespace velmaru
