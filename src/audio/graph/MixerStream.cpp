#include "audio/graph/MixerStream.h"

#include "audio/graph/Resampler.h"
#include "core/AudioBlock.h"

#include <algorithm>
#include <utility>

namespace velmaru {

namespace {

constexpr std::size_t kOutChannels = audio_block::kChannels;
constexpr std::size_t kOutRate = audio_block::kSampleRate;

template <typename T> void growTo(std::vector<T>& buffer, std::size_t size) {
    if (buffer.size() < size)
        buffer.resize(size);
}

} // namespace

// One mixed source with its converter and the converted frames the last read did not need.
class MixerStream::Channel {
public:
    // `resampler` is null when the source is in the broadcast format already.
    Channel(std::shared_ptr<AudioSource> source, std::unique_ptr<Resampler> resampler)
        : FSource(std::move(source)), FResampler(std::move(resampler)) {
        reserve(audio_block::kCaptureFrames);
    }

    const AudioSource* source() const { return FSource.get(); }

    // Adds up to `frames` broadcast frames of this source to `sum`; what it lacks stays silent.
    void mixInto(std::int32_t* sum, std::size_t frames) {
        fill(frames);
        const std::size_t samples = std::min(bufferedFrames(), frames) * kOutChannels;
        const std::int16_t* converted = FConverted.data() + FHead;
        for (std::size_t i = 0; i < samples; ++i)
            sum[i] += converted[i];
        FHead += samples;
    }

private:
    std::size_t bufferedFrames() const { return (FTail - FHead) / kOutChannels; }

    // Source frames that yield at least `outFrames` broadcast frames.
    std::size_t inputFramesFor(std::size_t outFrames) const {
        const auto rate = static_cast<std::size_t>(FResampler->input().sampleRate);
        return (outFrames * rate + kOutRate - 1) / kOutRate;
    }

    // Sizes the buffers for reads of `frames` so that the reading thread need not grow them.
    void reserve(std::size_t frames) {
        std::size_t converterSurplus = 0;
        if (FResampler) {
            const std::size_t inFrames = inputFramesFor(frames);
            growTo(FInput, inFrames * static_cast<std::size_t>(FResampler->input().channels));
            converterSurplus =
                static_cast<std::size_t>(FResampler->maxOutputFrames(static_cast<int>(inFrames)));
        }
        growTo(FConverted, (frames + converterSurplus) * kOutChannels);
    }

    // Pulls from the source until `frames` converted frames wait or the source has nothing now.
    void fill(std::size_t frames) {
        if (FHead > 0) {
            std::copy(FConverted.begin() + static_cast<std::ptrdiff_t>(FHead),
                      FConverted.begin() + static_cast<std::ptrdiff_t>(FTail), FConverted.begin());
            FTail -= FHead;
            FHead = 0;
        }
        while (bufferedFrames() < frames) {
            const std::size_t missing = frames - bufferedFrames();
            if (FResampler ? !convertFromSource(missing) : !copyFromSource(missing))
                return;
        }
    }

    // Each returns false when the source gave nothing.
    bool copyFromSource(std::size_t frames) {
        growTo(FConverted, FTail + frames * kOutChannels);
        const std::size_t bytes = FSource->read(reinterpret_cast<std::uint8_t*>(FConverted.data() + FTail),
                                                frames * audio_block::kBytesPerFrame);
        FTail += bytes / sizeof(std::int16_t) / kOutChannels * kOutChannels;
        return bytes > 0;
    }

    bool convertFromSource(std::size_t frames) {
        const AudioFormat in = FResampler->input();
        const auto frameBytes = static_cast<std::size_t>(in.bytesPerFrame());
        const std::size_t wanted = inputFramesFor(frames);
        growTo(FInput, wanted * static_cast<std::size_t>(in.channels));
        const auto got = static_cast<int>(
            FSource->read(reinterpret_cast<std::uint8_t*>(FInput.data()), wanted * frameBytes) / frameBytes);
        if (got == 0)
            return false;
        const int capacity = FResampler->maxOutputFrames(got);
        growTo(FConverted, FTail + static_cast<std::size_t>(capacity) * kOutChannels);
        const int made = FResampler->convert(FInput.data(), got, FConverted.data() + FTail, capacity);
        FTail += static_cast<std::size_t>(made) * kOutChannels;
        return true;
    }

    const std::shared_ptr<AudioSource> FSource;
    const std::unique_ptr<Resampler> FResampler;
    std::vector<std::int16_t> FInput;     // source frames being converted
    std::vector<std::int16_t> FConverted; // broadcast samples [FHead, FTail) wait to be mixed
    std::size_t FHead = 0;
    std::size_t FTail = 0;
};

MixerStream::MixerStream() : FSum(audio_block::kCaptureFrames * kOutChannels) {}

MixerStream::~MixerStream() {
    const std::unique_ptr<Snapshot> unread(FPending.exchange(nullptr, std::memory_order_acquire));
}

bool MixerStream::addSource(std::shared_ptr<AudioSource> source) {
    if (!source)
        return false;
    const std::lock_guard lock(FChangeMutex);
    const bool mixed = std::any_of(FSources.begin(), FSources.end(),
                                   [&](const auto& channel) { return channel->source() == source.get(); });
    if (mixed)
        return false;
    const AudioFormat in = source->format();
    std::unique_ptr<Resampler> resampler;
    if (in != format()) {
        resampler = Resampler::create(in);
        if (!resampler)
            return false;
    }
    FSources.push_back(std::make_shared<Channel>(std::move(source), std::move(resampler)));
    publish();
    return true;
}

bool MixerStream::removeSource(const AudioSource* source) {
    const std::lock_guard lock(FChangeMutex);
    const auto found = std::find_if(FSources.begin(), FSources.end(),
                                    [&](const auto& channel) { return channel->source() == source; });
    if (found == FSources.end())
        return false;
    FSources.erase(found);
    publish();
    return true;
}

void MixerStream::publish() {
    while (FRetired.pop()) {
    }
    auto next = std::make_unique<Snapshot>(FSources);
    const std::unique_ptr<Snapshot> unread(FPending.exchange(next.release(), std::memory_order_acq_rel));
    FCount.store(FSources.size(), std::memory_order_release);
}

void MixerStream::takeLatestSnapshot() {
    std::unique_ptr<Snapshot> latest(FPending.exchange(nullptr, std::memory_order_acq_rel));
    if (!latest)
        return;
    std::unique_ptr<Snapshot> left = std::exchange(FCurrent, std::move(latest));
    // Should the queue ever be full, the list given back is released here instead.
    if (left)
        FRetired.push(std::move(left));
}

std::size_t MixerStream::read(std::uint8_t* out, std::size_t bytes) {
    takeLatestSnapshot();
    if (!FCurrent || FCurrent->empty())
        return 0;
    const std::size_t frames = audio_block::framesIn(bytes);
    const std::size_t samples = frames * kOutChannels;
    growTo(FSum, samples);
    std::fill_n(FSum.begin(), samples, 0);
    for (const auto& channel : *FCurrent)
        channel->mixInto(FSum.data(), frames);
    auto* outSamples = reinterpret_cast<std::int16_t*>(out);
    for (std::size_t i = 0; i < samples; ++i)
        outSamples[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(FSum[i], -32768, 32767));
    return frames * audio_block::kBytesPerFrame;
}

} // namespace velmaru
