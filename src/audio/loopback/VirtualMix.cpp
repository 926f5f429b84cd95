#include "audio/loopback/VirtualMix.h"

#include "audio/graph/CaptureChannel.h"
#include "audio/graph/MixerStream.h"
#include "audio/graph/PushStream.h"

namespace velmaru {

VirtualMix::VirtualMix(const SoundServer& server, MixerStream& loopbackMixer, QObject* parent)
    : QObject(parent), FServer(server), FMixer(loopbackMixer) {}

VirtualMix::~VirtualMix() {
    switchOff();
}

std::vector<OutputDevice> VirtualMix::devices() const {
    return FServer.outputDevices();
}

bool VirtualMix::switchOn(const OutputDevice& device) {
    switchOff();
    if (device.monitorSource.empty() || device.format.sampleRate <= 0 || device.format.channels <= 0)
        return false;
    auto input = std::make_shared<PushStream>(device.format);
    if (!FMixer.addSource(input))
        return false;

    const unsigned generation = ++FGeneration;
    CaptureOptions options;
    options.format = device.format;
    // Blocks of 100 ms, as the live input's.
    options.blockBytes = static_cast<std::size_t>(device.format.sampleRate / 10) *
                         static_cast<std::size_t>(device.format.bytesPerFrame());
    options.onEnded = [this, generation] {
        // From the loop thread to this object's thread; dropped if the mix is gone by then.
        QMetaObject::invokeMethod(
            this, [this, generation] { captureEnded(generation); }, Qt::QueuedConnection);
    };
    // The loop thread is the stream's one pusher, the relay thread (through the mixer) its one puller.
    FCapture = FServer.openCapture(
        device.monitorSource,
        [input](const std::uint8_t* data, std::size_t bytes) { input->put(data, bytes); },
        std::move(options));
    if (!FCapture) {
        FMixer.removeSource(input.get());
        return false;
    }
    FInput = std::move(input);
    FDeviceName = device.name;
    return true;
}

void VirtualMix::switchOff() {
    if (FCapture)
        FCapture->close(); // no push runs once it returns
    FCapture.reset();
    if (FInput)
        FMixer.removeSource(FInput.get());
    FInput.reset();
    FDeviceName.clear();
}

void VirtualMix::captureEnded(unsigned generation) {
    if (generation != FGeneration || !FCapture)
        return;
    const QString lost = QString::fromStdString(FDeviceName);
    switchOff();
    Q_EMIT deviceLost(lost);
}

} // namespace velmaru
