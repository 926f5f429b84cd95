#pragma once

#include "audio/graph/CaptureChannel.h"
#include "audio/graph/MixerStream.h"
#include "audio/graph/PlaybackStream.h"
#include "audio/graph/PushStream.h"
#include "audio/graph/SoundServer.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace velmaru {

// The fixed streams all sound of the program passes through, and the capture of the chosen input
// device. The capture clock drives everything: each captured 100 ms block goes to the relay
// thread, which pulls as many bytes from the three mixers.
class TAudioGraph {
public:
    // Runs on the capture thread for every block; must only copy and post.
    using BlockSink = std::function<void(const std::uint8_t* data, std::size_t bytes)>;

    TAudioGraph();
    ~TAudioGraph(); // the teardown order of the sound objects

    // Display names of the capture devices in the sound server's order (row R + 1 of the device
    // list is device R; row 0 is the server's default).
    QStringList captureDeviceNames() const;
    // Asks the sound server again: devices added or removed since start-up show.
    void rereadCaptureDevices();
    // Stops the running capture, pauses 100 ms and captures the device of this list row. False when
    // the device cannot be captured: then no blocks arrive.
    bool switchCapture(int row, BlockSink sink);
    void stopCapture();
    bool capturing() const;
    // Effects attached to the live input; they follow the input across device switches.
    const std::shared_ptr<EffectChain>& liveEffects() const { return FLiveEffects; }

    SoundServer& server() { return *FServer; }
    // Voice chat arrives as 16 kHz mono and is mixed at 44.1 kHz stereo. Shared with whoever pushes
    // into it, which may outlive the graph (then nobody pulls what it pushes).
    const std::shared_ptr<PushStream>& voiceChatInput() { return FVoiceChatInput; }
    MixerStream& voiceChatMixer() { return *FVoiceChatMixer; }
    MixerStream& loopbackMixer() { return *FLoopbackMixer; }
    MixerStream& playerMixer() { return *FPlayerMixer; }
    // What the DJ hears of the player: pushed by the relay thread, played on the default output.
    PushStream& monitor() { return *FMonitor; }

private:
    std::unique_ptr<SoundServer> FServer;
    std::vector<CaptureDevice> FDevices;
    std::shared_ptr<EffectChain> FLiveEffects = std::make_shared<EffectChain>();
    std::unique_ptr<CaptureChannel> Recording;
    std::shared_ptr<PushStream> FVoiceChatInput;
    std::unique_ptr<MixerStream> FVoiceChatMixer;
    std::unique_ptr<MixerStream> FLoopbackMixer;
    std::unique_ptr<MixerStream> FPlayerMixer;
    std::shared_ptr<PushStream> FMonitor;
    std::unique_ptr<PlaybackStream> FMonitorStream;
};

} // namespace velmaru
