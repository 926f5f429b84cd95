#pragma once

#include "audio/graph/SoundServer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace velmaru {

class CaptureChannel;
class MixerStream;
class PushStream;

// The virtual mix: what other programs play on one output device, captured through that device's
// monitor and mixed into the broadcast. The capture keeps the device's own rate and channel count and
// feeds a push stream on the loopback mixer, which converts it to the broadcast format. Every
// switch-on makes a fresh capture and stream; switching off ends the capture before its stream leaves
// the mixer. Main thread only.
class VirtualMix : public QObject {
    Q_OBJECT

public:
    // Both must outlive the mix.
    VirtualMix(const SoundServer& server, MixerStream& loopbackMixer, QObject* parent = nullptr);
    ~VirtualMix() override;
    VirtualMix(const VirtualMix&) = delete;
    VirtualMix& operator=(const VirtualMix&) = delete;

    // The output devices in the sound server's order. A device's name is the identifier the settings
    // keep (stable across runs); its description is what the device dialog shows.
    std::vector<OutputDevice> devices() const;

    // Ends a running capture and captures `device`. False when it cannot be captured (it is gone, or
    // the sound server is): the mix is off then.
    bool switchOn(const OutputDevice& device);
    // Ends the capture, waits until it has stopped and takes its stream off the mixer. Nothing when off.
    void switchOff();
    bool isOn() const { return FCapture != nullptr; }
    // The stream the capture feeds; none while off.
    std::shared_ptr<const PushStream> input() const { return FInput; }

Q_SIGNALS:
    // The captured device (or the sound server) went away: the mix has switched itself off.
    void deviceLost(const QString& deviceName);

private:
    void captureEnded(unsigned generation);

    const SoundServer& FServer;
    MixerStream& FMixer;
    std::shared_ptr<PushStream> FInput;
    std::unique_ptr<CaptureChannel> FCapture;
    std::string FDeviceName;
    // Counts switch-ons, so that the end of an earlier capture is not taken for the current one's.
    unsigned FGeneration = 0;
};

} // namespace velmaru
