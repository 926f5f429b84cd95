#pragma once

// What the player's tests share: a sound path that the test plays out by hand, and short files.
#include "audio/relay/PlayerPath.h"
#include "player/InternalPlayer.h"
#include "support/WaitUntil.h"
#include "support/WaveFile.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

namespace velmaru::test {

// The player's mixer as a test sees it: what is attached, whether the monitor is on, how often a
// pre-buffer was asked for. playOut() reads the attached tracks as the relay thread would.
class FakePlayerPath : public PlayerPath {
public:
    bool attach(std::shared_ptr<AudioSource> source) override {
        if (isAttached(source.get()))
            return false;
        sources.push_back(std::move(source));
        return true;
    }
    void detach(const AudioSource* source) override {
        std::erase_if(sources, [source](const auto& attached) { return attached.get() == source; });
    }
    void setPlaying(bool on) override { playing = on; }
    void requestPreBuffer() override { ++preBuffers; }

    bool isAttached(const AudioSource* source) const {
        return std::any_of(sources.begin(), sources.end(),
                           [source](const auto& attached) { return attached.get() == source; });
    }
    // Reads every attached track until it gives nothing more; returns the bytes read.
    std::size_t playOut() {
        std::vector<std::uint8_t> block(17640);
        std::size_t total = 0;
        for (const auto& source : sources) {
            // A minute of sound at most: a track that never ended would otherwise hold the test.
            for (int blocks = 0; blocks < 600; ++blocks) {
                const std::size_t got = source->read(block.data(), block.size());
                if (got == 0)
                    break;
                total += got;
            }
        }
        return total;
    }

    std::vector<std::shared_ptr<AudioSource>> sources;
    bool playing = false;
    int preBuffers = 0;
};

// `name`.wav in `folder`: `seconds` of a quiet tone.
inline QString writeTrack(const QDir& folder, const QString& name, double seconds = 0.05) {
    const QString path = folder.filePath(name + QStringLiteral(".wav"));
    return writeToneWave(path, 440.0, seconds, 3000.0) ? path : QString();
}

// Registers `paths` and waits until their rows are in.
inline bool registerAll(InternalPlayer& player, const QStringList& paths) {
    for (const QString& path : paths)
        player.RegisterFile(path);
    return waitUntil([&] { return player.filesPending() == 0; });
}

} // namespace velmaru::test
