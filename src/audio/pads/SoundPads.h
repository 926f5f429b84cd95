#pragma once

#include "audio/pads/PadPlayer.h"

#include <array>
#include <memory>

namespace velmaru {

class PadSource;
class PlaybackStream;
class SoundServer;

// The sound board's pads on the DJ's output device (the sound server's default sink), apart from
// the broadcast mix. Each loaded pad keeps its own output stream open, asleep while silent, so a
// play only flips an atomic. Window thread only.
class SoundPads : public PadPlayer {
public:
    static constexpr int PadCount = 10;

    // Without a server (or an unreachable one) nothing loads.
    explicit SoundPads(const SoundServer* server);
    ~SoundPads() override;
    SoundPads(const SoundPads&) = delete;
    SoundPads& operator=(const SoundPads&) = delete;

    bool load(int pad, const QString& path) override;
    void play(int pad) override;
    void stop(int pad) override;
    void setVolume(int pad, double volume) override;

    bool loaded(int pad) const;
    bool playing(int pad) const;
    // Closes every pad and lets go of the server, which is about to go: later calls do nothing.
    void close();

private:
    struct Pad {
        std::shared_ptr<PadSource> source;
        std::unique_ptr<PlaybackStream> output;
        float gain = 0.5f;
    };

    Pad* padAt(int pad);
    const Pad* padAt(int pad) const;
    static void unload(Pad& pad);

    const SoundServer* FServer;
    std::array<Pad, PadCount> FPads;
};

} // namespace velmaru
