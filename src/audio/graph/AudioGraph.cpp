#include "audio/graph/AudioGraph.h"

#include <thread>

namespace velmaru {

// Builds the fixed streams: the 16 kHz mono voice-chat push stream feeds its mixer, the monitor
// push stream is opened for playback, and the capture device list is read once.
TAudioGraph::TAudioGraph()
    : FServer(std::make_unique<SoundServer>()),
      FVoiceChatInput(std::make_shared<PushStream>(AudioFormat{16000, 1})),
      FVoiceChatMixer(std::make_unique<MixerStream>()), FLoopbackMixer(std::make_unique<MixerStream>()),
      FPlayerMixer(std::make_unique<MixerStream>()),
      FMonitor(std::make_shared<PushStream>(AudioFormat{44100, 2})) {
    FVoiceChatMixer->addSource(FVoiceChatInput);
    // The returned stream may be null; the destructor checks for that before closing.
    FMonitorStream = FServer->openPlayback(FMonitor);
    FDevices = FServer->captureDevices();
}

TAudioGraph::~TAudioGraph() {
    // Capture first, so the relay thread gets no more blocks; then the output and the mixers.
    stopCapture();
    if (FMonitorStream)
        FMonitorStream->close();
    FMonitorStream.reset();
    FVoiceChatMixer.reset();
    FVoiceChatInput.reset();
    FPlayerMixer.reset();
    FLoopbackMixer.reset();
}

QStringList TAudioGraph::captureDeviceNames() const {
    QStringList names;
    for (const CaptureDevice& device : FDevices)
        names.append(QString::fromStdString(device.description.empty() ? device.name : device.description));
    return names;
}

void TAudioGraph::rereadCaptureDevices() {
    FDevices = FServer->captureDevices();
}

void TAudioGraph::stopCapture() {
    if (Recording)
        Recording->close();
    Recording.reset();
}

bool TAudioGraph::switchCapture(int row, BlockSink sink) {
    stopCapture();
    // A short pause lets the device settle before it is opened again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Row 0 becomes device -1, which leaves the name empty so the server's default is captured;
    // row 3 selects FDevices[2].
    const int device = row - 1;
    std::string name;
    if (device >= 0) {
        // The old capture has already been stopped, so an out-of-range row leaves no capture
        // running.
        if (device >= static_cast<int>(FDevices.size()))
            return false;
        name = FDevices[static_cast<std::size_t>(device)].name;
    }
    CaptureOptions options;
    // The same chain object is handed to every new capture, so the effects attached to it carry
    // over from device to device.
    options.effects = FLiveEffects;
    Recording = FServer->openCapture(name, std::move(sink), options);
    return Recording != nullptr;
}

bool TAudioGraph::capturing() const {
    return Recording && Recording->active();
}

} // namespace velmaru
