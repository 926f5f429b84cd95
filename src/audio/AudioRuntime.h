#pragma once

#include "audio/effects/LiveEffects.h"
#include "audio/graph/AudioGraph.h"
#include "audio/graph/TestTone.h"
#include "audio/loopback/VirtualMix.h"
#include "audio/meters/MeterThread.h"
#include "audio/meters/ScopeMeters.h"
#include "audio/pads/SoundPads.h"
#include "audio/relay/IIRFilter.h"
#include "audio/relay/MixerControls.h"
#include "audio/relay/PlayerPath.h"
#include "audio/relay/RelayMixer.h"
#include "audio/relay/RelayThread.h"
#include "audio/relay/SoundFilterSlot.h"
#include "audio/relay/SyncState.h"
#include "audio/relay/ThreadSyncs.h"

#include <QStringList>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <span>

namespace velmaru {

class EncodedSink;
class EncoderOutput;

// The program's sound machinery, and the one place that knows the order it starts and stops in:
// the control values, the queues and the sync hub first; then the audio graph, the mixing procedure
// and the relay thread that runs it; the meters once a window shows them. Shutdown goes the
// other way. Windows, the broadcast session, the player and later the board talk to this object,
// never to its threads.
class AudioRuntime {
public:
    // Main thread: whether the internal page is on screen (source levels are worked out only then).
    using Showing = std::function<bool()>;
    // Main thread: writing encoded data to the server or the recording failed.
    using WriteFailure = std::function<void(std::exception_ptr)>;

    explicit AudioRuntime(Showing internalPageShowing = {});
    ~AudioRuntime();
    AudioRuntime(const AudioRuntime&) = delete;
    AudioRuntime& operator=(const AudioRuntime&) = delete;

    MixerControls& controls() { return FControls; }
    TSyncState& syncState() { return *FSyncState; }
    // The sound board's pads, on the output device; empty and silent after shutdown().
    SoundPads& soundPads() { return *FSoundPads; }
    // The DJ's output device (the server's default sink), for players apart from the broadcast mix;
    // none after shutdown().
    const SoundServer* outputServer() const { return FGraph ? &FGraph->server() : nullptr; }

    // The internal player's mixer, monitor and pre-buffer; after shutdown() it does nothing.
    PlayerPath& playerPath() { return *FPlayerPath; }
    // The voice-chat feed: 16 kHz mono sound pushed on the main thread, mixed into the broadcast.
    // None after shutdown().
    std::shared_ptr<PushStream> voiceChatInput() const;

    // Capture devices, in the sound server's order (list row R + 1 is device R; row 0 the default).
    QStringList captureDeviceNames() const;
    // Reads the devices from the sound server again and names them.
    QStringList rereadCaptureDevices();
    // Captures the device of this list row and feeds its blocks to the relay thread. False when it
    // cannot be captured: then no blocks arrive.
    bool switchCapture(int row);

    // The virtual mix, which feeds the loopback mixer; none after shutdown().
    VirtualMix* virtualMix() { return FVirtualMix.get(); }

    // Live-input effects, equalizer (gains in dB, positive boosts) and automatic gain control, acting
    // on the captured sound before the mix. After a capture switch, all that is on starts afresh on
    // the new device, in the same order.
    void setLiveEffect(LiveEffect effect, bool on);
    const LiveEffects& liveEffects() const { return *FLiveEffects; }
    void setLiveEqualizer(bool on);
    void setLiveEqualizerGains(std::array<int, 10> dB);
    void setAgc(bool on);

    // The oscillator on the DJ's output device only, never in the broadcast mix. `waveform` is the
    // tool page's list index; volume 0 ... 100.
    void startTestTone(int waveform);
    void stopTestTone();
    void setTestToneFrequency(double hz);
    void setTestToneVolume(int volume);

    // The broadcast's feed. The relay thread hands the mix to `output` while it is connected; the
    // hub writes the encoded bytes to `server` and `recording` (either may be none).
    // When setEncoderOutput returns, the relay thread no longer holds the output it replaced.
    void setEncoderOutput(EncoderOutput* output);
    void setEncodedSinks(EncodedSink* server, EncodedSink* recording);
    // Main thread: hands what the workers have already posted to its sinks now (a stopped encoder's
    // last bytes go to the recording before it closes).
    void deliverHandedOff();
    void setWriteFailureHandler(WriteFailure handler) { FWriteFailure = std::move(handler); }
    // The encoder's band limit for an output rate below 44,100 Hz; clear() lets the mix pass.
    void designSoundFilter(int outputRateHz);
    void clearSoundFilter();
    bool soundFilterActive() const;

    // Meters: every 80 ms the broadcast output's peaks (and the scope's frame while `view` wants it)
    // go to `view`.
    void startMeters(MeterView view);
    void setMetersResting(bool resting);
    bool takeMeterFrames(MeterFrames& frames);
    // Blocks waiting for the meters, for the stream page's queue monitor.
    int meterQueueLength();
    void setToolPageShowing(bool showing);
    // Whether the internal page shows the sources' levels, which need copies of their blocks.
    void setSourceLevelsShowing(bool showing);
    // The live input's peak of the latest block (0 ... 32767) while the tool page shows.
    int liveInPeak() const;

    // The setup wizard's calibration page: which block the relay loop copies for it (None: no copy),
    // and the latest copy, interleaved 16-bit stereo. Main thread.
    void setCalibrationTap(WizardTap tap);
    std::span<const std::int16_t> calibrationBlock() const;

    // Exit: no further block is processed and the meters stop (the program is closing).
    void beginShutdown();
    // Stops capture (the virtual mix's too) and the relay thread, hands the hub the blocks still on their way
    // to it, then frees the graph and the hub.
    void shutdown();

private:
    void stopThreads();
    void waitForHandOffs();

    MixerControls FControls;
    std::unique_ptr<TSyncState> FSyncState;
    std::unique_ptr<TThreadSyncs> FSyncs;
    WriteFailure FWriteFailure;
    std::unique_ptr<TIIRCascader> FSubsonicFilter;
    // Published to the relay thread; a new design never changes a filter the relay thread may run.
    SoundFilterSlot FSoundFilter;
    std::unique_ptr<TRelayThread> FRelayThread;
    std::unique_ptr<TAudioGraph> FGraph;
    std::unique_ptr<SoundPads> FSoundPads;   // plays through the graph's server, so goes first
    std::unique_ptr<VirtualMix> FVirtualMix; // captures through the graph's server into its mixer
    std::unique_ptr<LiveEffects> FLiveEffects;
    TestTone FTestTone;
    std::unique_ptr<TRelayMixer> FRelayMixer;
    std::unique_ptr<RelayPlayerPath> FPlayerPath;
    // Before the meter thread, whose cycles write and read it.
    std::unique_ptr<ScopeMeters> FScopeMeters;
    std::unique_ptr<TMeterThread> FMeters;
};

} // namespace velmaru
