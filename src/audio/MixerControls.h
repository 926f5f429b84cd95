#pragma once

#include <atomic>
#include <optional>

namespace velmaru {

// The control positions the relay loop reads once per block. The widgets that own them write these
// atomics on every change, so the sound path never touches a widget or takes a lock. Start values
// are the designed positions of fresh pages.
struct MixerControls {
    // Live input.
    std::atomic<int> PreScrollBar{0};   // preamp in dB, -30 ... 90 (negated: -30 is +30 dB)
    std::atomic<int> VolumeLive{-1000}; // fader -1000 ... 0
    // Internal player.
    std::atomic<int> IntlPreScrollBar{0}; // preamp in dB, -30 ... 90
    std::atomic<int> VolumePlayer{-500};
    std::atomic<int> InternalVolume{0}; // monitor, hundredths of a dB, -5001 ... 0; <= -5000 is off
    // Voice chat and loopback trims, tenths of a dB, -300 ... 300.
    std::atomic<int> ScrollDest{0};
    std::atomic<int> VolumeSkype{-500};
    std::atomic<int> ScrollVMix{0};
    std::atomic<int> VolumeVMix{-500};
    // Master, hundredths of a dB, -3000 ... 9000.
    std::atomic<int> MasterVolumeTrack{0};
    // Live-in dynamics, tenths of a dB below full scale, 0 ... 800.
    std::atomic<int> TrackLimitter{0};
    std::atomic<bool> CheckLimitter{false};
    std::atomic<int> TrackGate{800};
    std::atomic<bool> CheckGate{false};
    std::atomic<bool> SpeedSubsonic{false};
    // Mutes. The live mute buttons of three pages move together and share one value.
    std::atomic<bool> SpeedLiveMute{false};
    std::atomic<bool> SpeedPlayerMute{false};
    std::atomic<bool> SpeedInternalMute{false};
    std::atomic<bool> SpeedSkypeMute{false};
    std::atomic<bool> SpeedVMixMute{false};
    std::atomic<bool> SpeedMasterMute{false};
};

} // namespace velmaru

namespace velmaru {

// The position another program asks for by number: 1 master, 2 live, 3 player, 4 voice chat,
// 5 live preamp, 6 player preamp, 7 voice-chat trim, 8 player monitor. Other numbers: none.
inline std::optional<int> controlPosition(const MixerControls& c, int selector) {
    switch (selector) {
    case 1:
        return c.MasterVolumeTrack.load();
    case 2:
        return c.VolumeLive.load();
    case 3:
        return c.VolumePlayer.load();
    case 4:
        return c.VolumeSkype.load();
    case 5:
        return c.PreScrollBar.load();
    case 6:
        return c.IntlPreScrollBar.load();
    case 7:
        return c.ScrollDest.load();
    case 8:
        return c.InternalVolume.load();
    default:
        return std::nullopt;
    }
}

} // namespace velmaru
