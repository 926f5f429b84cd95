#pragma once

#include "audio/graph/AudioSource.h"
#include "audio/graph/PushStream.h"
#include "audio/relay/EncoderOutput.h"
#include "audio/relay/HeapBlock.h"
#include "audio/relay/IIRFilter.h"
#include "audio/relay/MixerControls.h"
#include "audio/relay/RelayUseCount.h"
#include "audio/relay/SoundFilterSlot.h"

#include <atomic>
#include <vector>

namespace velmaru {

// Which block the setup wizard shows, when it asks for one.
enum class WizardTap { None, Player, Live, Last };

// The block procedure of the relay thread: for every captured block it pulls as many bytes from
// the player, voice-chat and loopback mixers, processes the live input (DC stop, limiter, gate),
// forms the broadcast mix from the faders and mutes, low-pass filters it when the encoder needs
// it, feeds the encoder and hands copies to the meters. Gains are recomputed from the control
// positions for every block; nothing here waits or locks.
class TRelayMixer {
public:
    // The objects a block touches. Sources and outputs that do not exist are null.
    struct Graph {
        AudioSource* playerMixer = nullptr;
        AudioSource* voiceChatMixer = nullptr;
        AudioSource* loopbackMixer = nullptr;
        PushStream* monitor = nullptr; // what the DJ hears of the player
        TIIRCascader* SubsonicFilterIIR = nullptr;
        SoundFilterSlot* soundFilter = nullptr;
    };

    TRelayMixer(const MixerControls& controls, Graph graph, std::atomic<int>& syncCounter);

    // One captured block; called on the relay thread.
    void process(HeapBlock& block);

    // Main thread: what the mix is fed to while it is connected (none: nothing). When this returns
    // the relay thread no longer holds the output it replaced, which may then be freed.
    void setEncoder(EncoderOutput* encoder);

    // State shared with the main thread.
    std::atomic<bool> StreamEndSign{false};
    std::atomic<bool> ThreadPriorityFlag{false};
    // The internal player is playing: its monitor copy goes to the DJ's output.
    std::atomic<bool> PlayerPlaying{false};
    // The player has just started or resumed: at the next block its first kPreBufferBytes go to the
    // monitor alone (PlayerPath::requestPreBuffer).
    std::atomic<bool> PreBufferRequested{false};
    static constexpr std::size_t kPreBufferBytes = 16000;
    std::atomic<bool> ToolPageShowing{false};
    // The meters are running: the hub gets a copy of each block's mix for them.
    std::atomic<bool> MeterCopiesWanted{true};
    // The internal page shows the sources' levels: with the meters running the hub also gets copies
    // of the live, voice-chat and loopback blocks.
    std::atomic<bool> SourceLevelsWanted{false};
    std::atomic<double> AboutMax{0.0};
    // The setup wizard's calibration page asks for a copy of this block.
    std::atomic<WizardTap> Wizard{WizardTap::None};

private:
    void raisePriority();
    void pull(AudioSource* source, std::vector<std::int16_t>& buffer, std::size_t bytes);
    void pushPreBuffer(double monitorGain);

    const MixerControls& FControls;
    Graph FGraph;
    std::atomic<int>& FSyncCounter;
    std::atomic<EncoderOutput*> FEncoder{nullptr};
    RelayUseCount FEncoderUses;
    // Work buffers, kept between blocks so the sound path does not allocate for them.
    std::vector<std::int16_t> FLive, FPlayer, FVoiceChat, FLoopback, FMonitor, FOut;
    std::vector<std::int16_t> FPreBuffer = std::vector<std::int16_t>(kPreBufferBytes / 2);
};

} // namespace velmaru
