#include "audio/relay/RelayMixer.h"

#include "audio/relay/MessageNumbers.h"
#include "audio/relay/ThreadSyncs.h"
#include "core/Levels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace velmaru {
namespace {

using levels::barGain;
using levels::faderFraction;
using levels::masterGain;
using levels::preampGain;
using levels::roundEven;
using levels::toSample;

// Threshold of the limiter and the gate: 0 ... 800 tenths of a dB below full scale.
int thresholdLevel(int position) {
    return static_cast<int>(roundEven(barGain(position) * 32767));
}

} // namespace

TRelayMixer::TRelayMixer(const MixerControls& controls, Graph graph, std::atomic<int>& syncCounter)
    : FControls(controls), FGraph(graph), FSyncCounter(syncCounter) {}

void TRelayMixer::setEncoder(EncoderOutput* encoder) {
    FEncoder.exchange(encoder);
    // A block writes to the encoder in well under a second; the bound only guards a stuck thread.
    FEncoderUses.waitUntilUnused(std::chrono::seconds(1));
}

void TRelayMixer::raisePriority() {
    // Just below real time: a nice level of -10 for this thread. Refused without privilege, in
    // which case the next block tries again.
    const bool raised = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10) == 0;
    ThreadPriorityFlag.store(raised);
}

void TRelayMixer::pull(AudioSource* source, std::vector<std::int16_t>& buffer, std::size_t bytes) {
    std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
    if (source)
        source->read(reinterpret_cast<std::uint8_t*>(buffer.data()), bytes);
}

void TRelayMixer::pushPreBuffer(double monitorGain) {
    if (!FGraph.playerMixer || !FGraph.monitor)
        return;
    const std::size_t got =
        FGraph.playerMixer->read(reinterpret_cast<std::uint8_t*>(FPreBuffer.data()), kPreBufferBytes);
    // At the monitor's level, like every other block the DJ hears: a monitor turned off stays off.
    const std::size_t samples = got / 2;
    for (std::size_t i = 0; i < samples; ++i)
        FPreBuffer[i] = toSample(FPreBuffer[i] * monitorGain);
    if (got > 0)
        FGraph.monitor->put(FPreBuffer.data(), got);
}

void TRelayMixer::process(HeapBlock& block) {
    if (StreamEndSign.load())
        return;
    if (!ThreadPriorityFlag.load())
        raisePriority();

    const std::size_t bytes = block.size() / 4 * 4;
    const std::size_t n = bytes / 2;
    for (auto* buffer : {&FLive, &FPlayer, &FVoiceChat, &FLoopback, &FMonitor, &FOut})
        buffer->resize(n);
    std::memcpy(FLive.data(), block.data(), bytes);

    const MixerControls& c = FControls;
    // The DJ's own listening of the player; mutes do not act on it.
    const int monitorVolume = c.playerMonitor.load();
    const double playerGain = preampGain(c.playerPreamp.load()) * faderFraction(c.playerFader.load());
    const double monitorGain =
        monitorVolume <= -5000 ? 0.0 : playerGain * std::pow(10.0, monitorVolume / 2000.0);

    if (PreBufferRequested.exchange(false))
        pushPreBuffer(monitorGain);
    pull(FGraph.playerMixer, FPlayer, bytes);
    pull(FGraph.voiceChatMixer, FVoiceChat, bytes);
    pull(FGraph.loopbackMixer, FLoopback, bytes);

    if (c.dcStop.load() && FGraph.SubsonicFilterIIR)
        FGraph.SubsonicFilterIIR->Processing(FLive.data(), n / 2);

    for (std::size_t i = 0; i < n; ++i)
        FMonitor[i] = toSample(FPlayer[i] * monitorGain);
    if (PlayerPlaying.load() && FGraph.monitor)
        FGraph.monitor->put(FMonitor.data(), bytes);

    if (c.limiterOn.load()) {
        const int limit = thresholdLevel(c.limiterThreshold.load());
        for (std::int16_t& s : FLive)
            s = static_cast<std::int16_t>(std::clamp<int>(s, -limit, limit));
    }
    if (c.gateOn.load()) {
        const int gate = thresholdLevel(c.gateThreshold.load());
        const bool open =
            std::any_of(FLive.begin(), FLive.end(), [gate](std::int16_t s) { return s > gate || s < -gate; });
        if (!open)
            std::fill(FLive.begin(), FLive.end(), std::int16_t{0});
    }
    if (ToolPageShowing.load()) {
        int peak = 0;
        for (const std::int16_t s : FLive)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        AboutMax.store(peak);
    }

    // The block's messages, the in-process encoder's among them, reach the hub together, in this
    // order, with one wake-up at most.
    TThreadSyncs::Batch messages;
    const bool meterCopies = MeterCopiesWanted.load();
    if (meterCopies && SourceLevelsWanted.load()) {
        messages.addCopy(msg::MeterBufferOfLive, FLive.data(), bytes);
        messages.addCopy(msg::MeterBufferOfVoiceChat, FVoiceChat.data(), bytes);
        messages.addCopy(msg::MeterBufferOfLoopback, FLoopback.data(), bytes);
    }

    if (c.masterMute.load()) {
        std::fill(FOut.begin(), FOut.end(), std::int16_t{0});
    } else {
        const bool liveMuted = c.liveMute.load();
        const bool playerMuted = c.playerMute.load() || c.playerPageMute.load();
        const double gl =
            liveMuted ? 0.0 : preampGain(c.livePreamp.load()) * faderFraction(c.liveFader.load());
        const double gp = playerMuted ? 0.0 : playerGain;
        const double gs = c.voiceChatMute.load()
                              ? 0.0
                              : barGain(c.voiceChatTrim.load()) * faderFraction(c.voiceChatFader.load());
        const double gv = c.loopbackMute.load()
                              ? 0.0
                              : barGain(c.loopbackTrim.load()) * faderFraction(c.loopbackFader.load());
        const double gm = masterGain(c.masterVolume.load());
        for (std::size_t i = 0; i < n; ++i)
            FOut[i] =
                toSample((FLive[i] * gl + FPlayer[i] * gp + FVoiceChat[i] * gs + FLoopback[i] * gv) * gm);
    }

    if (FGraph.soundFilter)
        FGraph.soundFilter->process(FOut.data(), n / 2);

    {
        const auto use = FEncoderUses.enter();
        if (EncoderOutput* encoder = FEncoder.load(); encoder && encoder->connected())
            encoder->write(reinterpret_cast<const std::uint8_t*>(FOut.data()), bytes);
    }

    if (meterCopies)
        messages.addCopy(msg::MeterBuffer, FOut.data(), bytes);

    switch (Wizard.load()) {
    case WizardTap::Player:
        messages.addCopy(msg::LiveCopy, FPlayer.data(), bytes);
        break;
    case WizardTap::Live:
        messages.addCopy(msg::LiveCopy, FLive.data(), bytes);
        break;
    case WizardTap::Last:
        messages.addCopy(msg::LiveCopy, FOut.data(), bytes);
        break;
    case WizardTap::None:
        break;
    }
    // A block that leaves the hub nothing to do (meters resting, the encoder's output sent by this
    // thread) wakes nobody, and is not counted.
    if (!messages.empty()) {
        FSyncCounter.fetch_add(1);
        messages.add(msg::CountDown);
    }
    messages.post();
}

} // namespace velmaru
