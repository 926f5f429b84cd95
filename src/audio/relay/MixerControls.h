#pragma once

#include <atomic>
#include <optional>

namespace velmaru {

// The control positions the relay loop reads once per block, named by mixing channel: live (the
// capture input), player (the internal player), voice chat and loopback (another output device).
// The widgets that own them write these atomics on every change, so the sound path never touches a
// widget or takes a lock. Start values are the designed positions of fresh pages.
struct MixerControls {
    // Live input.
    std::atomic<int> livePreamp{0};    // preamp in dB, -30 ... 90 (negated: -30 is +30 dB)
    std::atomic<int> liveFader{-1000}; // fader -1000 ... 0
    // Internal player.
    std::atomic<int> playerPreamp{0}; // preamp in dB, -30 ... 90
    std::atomic<int> playerFader{-500};
    std::atomic<int> playerMonitor{0}; // the DJ's listening, hundredths of a dB, -5001 ... 0; <= -5000 is off
    // Voice chat and loopback trims, tenths of a dB, -300 ... 300.
    std::atomic<int> voiceChatTrim{0};
    std::atomic<int> voiceChatFader{-500};
    std::atomic<int> loopbackTrim{0};
    std::atomic<int> loopbackFader{-500};
    // Master, hundredths of a dB, -3000 ... 9000.
    std::atomic<int> masterVolume{0};
    // Live-in dynamics, tenths of a dB below full scale, 0 ... 800.
    std::atomic<int> limiterThreshold{0};
    std::atomic<bool> limiterOn{false};
    std::atomic<int> gateThreshold{800};
    std::atomic<bool> gateOn{false};
    std::atomic<bool> dcStop{false};
    // Mutes. The live mute buttons of three pages move together and share one value; the player has
    // one on the mixing page and one on the internal page.
    std::atomic<bool> liveMute{false};
    std::atomic<bool> playerMute{false};
    std::atomic<bool> playerPageMute{false};
    std::atomic<bool> voiceChatMute{false};
    std::atomic<bool> loopbackMute{false};
    std::atomic<bool> masterMute{false};
};

// The position another program asks for by number: 1 master, 2 live, 3 player, 4 voice chat,
// 5 live preamp, 6 player preamp, 7 voice-chat trim, 8 player monitor. Other numbers: none.
inline std::optional<int> controlPosition(const MixerControls& c, int selector) {
    switch (selector) {
    case 1:
        return c.masterVolume.load();
    case 2:
        return c.liveFader.load();
    case 3:
        return c.playerFader.load();
    case 4:
        return c.voiceChatFader.load();
    case 5:
        return c.livePreamp.load();
    case 6:
        return c.playerPreamp.load();
    case 7:
        return c.voiceChatTrim.load();
    case 8:
        return c.playerMonitor.load();
    default:
        return std::nullopt;
    }
}

} // namespace velmaru
