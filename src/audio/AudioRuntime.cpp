#include "audio/AudioRuntime.h"

#include "core/LatencyTrace.h"

namespace velmaru {

AudioRuntime::AudioRuntime(Showing internalPageShowing)
    : FSyncState(std::make_unique<TSyncState>()),
      FSubsonicFilter(std::make_unique<TIIRCascader>(makeSubsonicFilter())) {
    // Queues and the hub exist before any thread that posts to them.
    FSyncs = std::make_unique<TThreadSyncs>(*FSyncState, FControls, std::move(internalPageShowing),
                                            [this](std::exception_ptr error) {
                                                if (FWriteFailure)
                                                    FWriteFailure(error);
                                            });
    FGraph = std::make_unique<TAudioGraph>();
    FSoundPads = std::make_unique<SoundPads>(&FGraph->server());
    FVirtualMix = std::make_unique<VirtualMix>(FGraph->server(), FGraph->loopbackMixer());
    FLiveEffects = std::make_unique<LiveEffects>(FGraph->liveEffects());
    FRelayMixer = std::make_unique<TRelayMixer>(
        FControls,
        TRelayMixer::Graph{&FGraph->playerMixer(), &FGraph->voiceChatMixer(), &FGraph->loopbackMixer(),
                           &FGraph->monitor(), FSubsonicFilter.get(), &FSoundFilter},
        FSyncState->SyncCounter);
    FPlayerPath = std::make_unique<RelayPlayerPath>(FGraph->playerMixer(), *FRelayMixer);
    // The relay thread starts with everything it works on in place.
    FRelayThread = std::make_unique<TRelayThread>(
        [mixer = FRelayMixer.get()](HeapBlock& block) { mixer->process(block); });
}

AudioRuntime::~AudioRuntime() {
    // Without an orderly exit nobody waits for the hub any more: only the threads are stopped.
    stopThreads();
}

std::shared_ptr<PushStream> AudioRuntime::voiceChatInput() const {
    return FGraph ? FGraph->voiceChatInput() : nullptr;
}

QStringList AudioRuntime::rereadCaptureDevices() {
    if (FGraph)
        FGraph->rereadCaptureDevices();
    return captureDeviceNames();
}

QStringList AudioRuntime::captureDeviceNames() const {
    return FGraph ? FGraph->captureDeviceNames() : QStringList();
}

bool AudioRuntime::switchCapture(int row) {
    if (!FGraph)
        return false;
    const bool capturing = FGraph->switchCapture(
        row, [relay = FRelayThread.get()](const std::uint8_t* block, std::size_t bytes) {
            latency_trace::noteBlock(latency_trace::BlockStage::Captured, block, bytes);
            relay->postBlock(HeapBlock::copyOf(block, bytes));
        });
    // What the pages show as on goes on sounding on the new device.
    FLiveEffects->captureRestarted();
    // The relay thread raises its priority again on its next block.
    FRelayMixer->ThreadPriorityFlag = false;
    return capturing;
}

void AudioRuntime::setLiveEffect(LiveEffect effect, bool on) {
    FLiveEffects->setEffect(effect, on);
}

void AudioRuntime::setLiveEqualizer(bool on) {
    FLiveEffects->setEqualizer(on);
}

void AudioRuntime::setLiveEqualizerGains(std::array<int, 10> dB) {
    FLiveEffects->setEqualizerGains(dB);
}

void AudioRuntime::setAgc(bool on) {
    FLiveEffects->setAgc(on);
}

void AudioRuntime::startTestTone(int waveform) {
    if (FGraph)
        FTestTone.start(FGraph->server(), waveform);
}

void AudioRuntime::stopTestTone() {
    FTestTone.stop();
}

void AudioRuntime::setTestToneFrequency(double hz) {
    FTestTone.setFrequency(hz);
}

void AudioRuntime::setTestToneVolume(int volume) {
    FTestTone.setVolume(volume);
}

void AudioRuntime::setEncoderOutput(EncoderOutput* output) {
    FRelayMixer->setEncoder(output);
}

void AudioRuntime::setEncodedSinks(EncodedSink* server, EncodedSink* recording) {
    FSyncState->ServerConnection = server;
    FSyncState->Mp3Log = recording;
    FSyncState->Recording.store(recording != nullptr);
}

void AudioRuntime::designSoundFilter(int outputRateHz) {
    FSoundFilter.design(outputRateHz);
}

void AudioRuntime::clearSoundFilter() {
    FSoundFilter.clear();
}

bool AudioRuntime::soundFilterActive() const {
    return FSoundFilter.active();
}

void AudioRuntime::startMeters(MeterView view) {
    FScopeMeters = std::make_unique<ScopeMeters>();
    // The hub lives on the main thread: the meter cycles' main-thread steps run in its context.
    FMeters = std::make_unique<TMeterThread>(
        FScopeMeters->hooks(std::move(view), [this](MeterFrames& frames) { return takeMeterFrames(frames); }),
        FSyncs.get());
}

void AudioRuntime::setMetersResting(bool resting) {
    if (FMeters)
        FMeters->setResting(resting);
    // On either change the queued blocks go, those still waiting for the hub too: resting meters
    // need none, waking ones start afresh.
    if (FRelayMixer->MeterCopiesWanted.exchange(!resting) == resting) {
        if (FSyncs) // gone once the runtime has shut down, while the window may still hide
            FSyncs->deliverMeterWork();
        FSyncState->MeterQueue.clear();
    }
}

bool AudioRuntime::takeMeterFrames(MeterFrames& frames) {
    FSyncs->deliverMeterWork();
    return velmaru::takeMeterFrames(FSyncState->MeterQueue, frames);
}

int AudioRuntime::meterQueueLength() {
    FSyncs->deliverMeterWork();
    return static_cast<int>(FSyncState->MeterQueue.size());
}

int AudioRuntime::liveInPeak() const {
    return FRelayMixer->AboutMax.load();
}

void AudioRuntime::setToolPageShowing(bool showing) {
    FRelayMixer->ToolPageShowing = showing;
}

void AudioRuntime::setSourceLevelsShowing(bool showing) {
    FRelayMixer->SourceLevelsWanted = showing;
}

void AudioRuntime::setCalibrationTap(WizardTap tap) {
    FRelayMixer->Wizard = tap;
}

std::span<const std::int16_t> AudioRuntime::calibrationBlock() const {
    return {reinterpret_cast<const std::int16_t*>(FSyncState->RecordingData.data()),
            std::size_t(FSyncState->RecordingDataBytes) / sizeof(std::int16_t)};
}

void AudioRuntime::beginShutdown() {
    if (FRelayMixer)
        FRelayMixer->StreamEndSign = true;
    if (FMeters)
        FMeters->stop();
}

void AudioRuntime::shutdown() {
    if (!FRelayThread)
        return;
    stopThreads();
    waitForHandOffs();
    FPlayerPath->close();
    FSoundPads->close();
    FVirtualMix.reset();
    FGraph.reset();
    FSyncs.reset();
}

void AudioRuntime::stopThreads() {
    beginShutdown();
    FTestTone.stop();
    FMeters.reset();
    // No more blocks: capture first, then the relay thread, which may be in the middle of one.
    if (FGraph)
        FGraph->stopCapture();
    if (FVirtualMix)
        FVirtualMix->switchOff();
    FRelayThread.reset();
}

void AudioRuntime::waitForHandOffs() {
    // Capture and the relay thread have stopped, so every block they began has posted its
    // acknowledgement by now: handling what waits for the hub brings the counter back to 0.
    deliverHandedOff();
}

void AudioRuntime::deliverHandedOff() {
    if (FSyncs)
        FSyncs->deliverPosted();
}

} // namespace velmaru
