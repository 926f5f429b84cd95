#pragma once

#include "audio/pads/PadPlayer.h"

#include <QString>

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

    // The board's new-post sound, on a pad of its own that no pad number reaches; the file is loaded
    // again only when it changes. False when it cannot be played.
    bool playNotice(const QString& path);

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
    bool loadInto(Pad& pad, const QString& path);

    const SoundServer* FServer;
    // The pads 1 to PadCount, then the notice's.
    std::array<Pad, PadCount + 1> FPads;
    QString FNoticePath;
};

} // namespace velmaru
