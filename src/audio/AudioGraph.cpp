#include "audio/AudioGraph.h"

#include <thread>

namespace velmaru {

TAudioGraph::TAudioGraph()
    : FServer(std::make_unique<SoundServer>()),
      FMasterOfSkype(std::make_shared<PushStream>(AudioFormat{16000, 1})),
      FMixerOfSkype(std::make_unique<MixerStream>()), FMixerOfLoopback(std::make_unique<MixerStream>()),
      FMixerOfInternal(std::make_unique<MixerStream>()),
      FPlayback(std::make_shared<PushStream>(AudioFormat{44100, 2})) {
    FMixerOfSkype->addSource(FMasterOfSkype);
    FPlaybackStream = FServer->openPlayback(FPlayback);
    FDevices = FServer->captureDevices();
}

TAudioGraph::~TAudioGraph() {
    // Capture first, so the relay thread gets no more blocks; then the output and the mixers.
    stopCapture();
    if (FPlaybackStream)
        FPlaybackStream->close();
    FPlaybackStream.reset();
    FMixerOfSkype.reset();
    FMasterOfSkype.reset();
    FMixerOfInternal.reset();
    FMixerOfLoopback.reset();
}

QStringList TAudioGraph::captureDeviceNames() const {
    QStringList names;
    for (const CaptureDevice& device : FDevices)
        names.append(QString::fromStdString(device.description.empty() ? device.name : device.description));
    return names;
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
    const int device = row - 1;
    std::string name;
    if (device >= 0) {
        if (device >= static_cast<int>(FDevices.size()))
            return false;
        name = FDevices[static_cast<std::size_t>(device)].name;
    }
    CaptureOptions options;
    options.effects = FLiveEffects;
    Recording = FServer->openCapture(name, std::move(sink), options);
    return Recording != nullptr;
}

bool TAudioGraph::capturing() const {
    return Recording && Recording->active();
}

} // namespace velmaru
