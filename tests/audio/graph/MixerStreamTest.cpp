/*
 * Checks that a mixer pulls every added AudioSource, brings each to 44100 Hz stereo and adds them
 * sample by sample with clipping, and that sources can be added and removed while another thread
 * reads. ConstantSource gives exact sums and counts its reads, sineStream fills a PushStream with
 * a tone, fitTone measures how pure the mixed tone is, and ReadingThread keeps reading blocks
 * concurrently. Each test owns its mixer. A ReadingThread is declared after its mixer, so it stops
 * and joins before the mixer is destroyed.
 */
#include "audio/graph/MixerStream.h"

#include "audio/graph/PushStream.h"
#include "core/AudioBlock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

using namespace velmaru;

namespace {

// Every helper and test reads in blocks of this size. readBlock and ReadingThread treat any other
// non-zero result as a failure.
constexpr std::size_t kBlockBytes = audio_block::kCaptureBytes;

// An endless source of one constant sample value; counts how often it is read.
class ConstantSource : public AudioSource {
public:
    // When no format is given, the sum tests still expect exact sums out of the mixer.
    explicit ConstantSource(std::int16_t value, AudioFormat format = {}) : FValue(value), FFormat(format) {}
    AudioFormat format() const override { return FFormat; }
    std::size_t read(std::uint8_t* out, std::size_t bytes) override {
        // Atomic because a ReadingThread reads through the mixer while the test thread checks
        // reads().
        ++FReads;
        // Only whole frames are filled: bytes are cut down to whole frames, then turned into a
        // sample count. For example, with 2 channels and a 4-byte frame, a 10-byte request gives 2
        // frames, 4 samples and a return of 8.
        const std::size_t samples = bytes / static_cast<std::size_t>(FFormat.bytesPerFrame()) *
                                    static_cast<std::size_t>(FFormat.channels);
        std::fill_n(reinterpret_cast<std::int16_t*>(out), samples, FValue);
        // Two bytes per sample, matching the int16_t writes above.
        return samples * 2;
    }
    int reads() const { return FReads.load(); }

private:
    std::int16_t FValue;
    AudioFormat FFormat;
    std::atomic<int> FReads{0};
};

// Returns the block even when the mixer delivered fewer bytes. The shortfall is only recorded as a
// non-fatal failure, so callers can still index a full-sized vector.
std::vector<std::int16_t> readBlock(MixerStream& mixer, std::size_t bytes = kBlockBytes) {
    std::vector<std::int16_t> samples(bytes / 2);
    EXPECT_EQ(mixer.read(reinterpret_cast<std::uint8_t*>(samples.data()), bytes), bytes);
    return samples;
}

// A push stream holding `seconds` of a sine on every channel.
std::shared_ptr<PushStream> sineStream(AudioFormat format, double hz, double amplitude, double seconds) {
    // Sized from the duration in milliseconds plus 100, and the put below expects every byte to be
    // taken.
    auto stream = std::make_shared<PushStream>(format, static_cast<int>(seconds * 1000) + 100);
    const auto frames = static_cast<std::size_t>(seconds * format.sampleRate);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(format.channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Time comes from the frame index (i divided by channels), so all channels of one frame
        // hold the same sample.
        const double t =
            static_cast<double>(i / static_cast<std::size_t>(format.channels)) / format.sampleRate;
        samples[i] =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t)));
    }
    EXPECT_EQ(stream->put(samples.data(), samples.size() * 2), samples.size() * 2);
    return stream;
}

// Least-squares fit of a sine of `hz` to one channel; a pure tone of that frequency leaves almost
// no residue, any other sound leaves a lot.
struct ToneFit {
    double amplitude;
    double residueRms;
};

// Uses only the left channel (even indices) and the mixer's output rate. Projecting onto cos and
// sin and scaling by 2/frames gives the two component amplitudes, and their hypot is the tone's
// amplitude. The residue is what remains after subtracting that fitted sine. The scaling holds
// when the window spans close to whole cycles of hz.
ToneFit fitTone(const std::vector<std::int16_t>& stereo, double hz) {
    const std::size_t frames = stereo.size() / 2;
    const double w = 2 * std::numbers::pi * hz / audio_block::kSampleRate;
    double c = 0.0;
    double s = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        c += stereo[n * 2] * std::cos(w * static_cast<double>(n));
        s += stereo[n * 2] * std::sin(w * static_cast<double>(n));
    }
    c *= 2.0 / static_cast<double>(frames);
    s *= 2.0 / static_cast<double>(frames);
    double residue = 0.0;
    for (std::size_t n = 0; n < frames; ++n) {
        const double r = stereo[n * 2] - c * std::cos(w * static_cast<double>(n)) -
                         s * std::sin(w * static_cast<double>(n));
        residue += r * r;
    }
    return {std::hypot(c, s), std::sqrt(residue / static_cast<double>(frames))};
}

// Reads blocks from the mixer on its own thread until destroyed.
class ReadingThread {
public:
    // Loops until FStop, reading one block per pass. A read returning 0 (no sources) is allowed;
    // any size other than kBlockBytes is counted as wrong.
    explicit ReadingThread(MixerStream& mixer)
        : FThread([this, &mixer] {
              pthread_setname_np(pthread_self(), "mixer-reader");
              std::vector<std::int16_t> block(kBlockBytes / 2);
              while (!FStop.load()) {
                  const std::size_t got =
                      mixer.read(reinterpret_cast<std::uint8_t*>(block.data()), kBlockBytes);
                  if (got != 0 && got != kBlockBytes)
                      ++FWrongSizes;
                  // Records 0 for an empty read, because the block then still holds whatever the
                  // previous read left.
                  FLastValue.store(got == 0 ? 0 : block[0]);
                  ++FReads;
              }
          }) {}
    // Stops after the read in progress finishes, so the mixer must stay alive until join returns.
    ~ReadingThread() {
        FStop.store(true);
        FThread.join();
    }

    // Waits (at most 5 s) until `count` more reads have completed.
    bool waitForReads(int count) const {
        // The target is relative, so a read already running when this is called can count toward
        // it. Callers that need a read begun after some change wait for two.
        const int target = FReads.load() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (FReads.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return FReads.load() >= target;
    }
    int lastValue() const { return FLastValue.load(); }
    int wrongSizes() const { return FWrongSizes.load(); }

private:
    std::atomic<bool> FStop{false};
    std::atomic<int> FReads{0};
    std::atomic<int> FLastValue{0};
    std::atomic<int> FWrongSizes{0};
    // Declared last, so the thread started in the constructor's initializer only runs once the
    // atomics above are constructed.
    std::thread FThread;
};

struct ToneCase {
    const char* name;
    AudioFormat format;
};

class MixerStreamConversion : public ::testing::TestWithParam<ToneCase> {};

TEST_P(MixerStreamConversion, AToneComesOutAt44100StereoUnchanged) {
    constexpr double kHz = 1000.0;
    constexpr double kAmplitude = 8000.0;
    MixerStream mixer;
    ASSERT_TRUE(mixer.addSource(sineStream(GetParam().format, kHz, kAmplitude, 1.0)));

    readBlock(mixer); // the converter's filter fills up
    std::vector<std::int16_t> sound;
    for (int block = 0; block < 5; ++block) {
        const std::vector<std::int16_t> samples = readBlock(mixer);
        sound.insert(sound.end(), samples.begin(), samples.end());
    }
    // Every channel of the source, even all six for Surround48k, must come out as two identical
    // channels.
    for (std::size_t frame = 0; frame < sound.size() / 2; ++frame)
        ASSERT_EQ(sound[frame * 2], sound[frame * 2 + 1]) << "frame " << frame;
    const ToneFit fit = fitTone(sound, kHz);
    // Amplitude must be within 0.2% (±16 of 8000) and the residue under 0.05% (4 sample units), so
    // the conversion adds almost no distortion.
    EXPECT_NEAR(fit.amplitude, kAmplitude, kAmplitude * 0.002);
    EXPECT_LT(fit.residueRms, kAmplitude * 0.0005);
}

INSTANTIATE_TEST_SUITE_P(Formats, MixerStreamConversion,
                         ::testing::Values(ToneCase{"Mono16k", {16000, 1}}, ToneCase{"Mono44k", {44100, 1}},
                                           ToneCase{"Stereo22k", {22050, 2}},
                                           ToneCase{"Stereo44k", {44100, 2}},
                                           ToneCase{"Stereo48k", {48000, 2}},
                                           ToneCase{"Surround48k", {48000, 6}}),
                         [](const auto& test) { return std::string(test.param.name); });

struct SumCase {
    const char* name;
    std::int16_t first;
    std::int16_t second;
    std::int16_t expected;
};

class MixerStreamSum : public ::testing::TestWithParam<SumCase> {};

// 30000 + 30000 = 60000 clips to 32767 rather than wrapping negative. 32767 + -32768 gives -1, so
// clipping applies only to the sum, not to each input.
TEST_P(MixerStreamSum, AddsSampleBySampleAndClipsInsteadOfWrapping) {
    MixerStream mixer;
    ASSERT_TRUE(mixer.addSource(std::make_shared<ConstantSource>(GetParam().first)));
    ASSERT_TRUE(mixer.addSource(std::make_shared<ConstantSource>(GetParam().second)));
    const std::vector<std::int16_t> samples = readBlock(mixer);
    for (const std::int16_t sample : samples)
        ASSERT_EQ(sample, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, MixerStreamSum,
                         ::testing::Values(SumCase{"ClipsHigh", 30000, 30000, 32767},
                                           SumCase{"ClipsLow", -30000, -30000, -32768},
                                           SumCase{"FullScaleOpposites", 32767, -32768, -1},
                                           SumCase{"InRange", 20000, -5000, 15000}),
                         [](const auto& test) { return std::string(test.param.name); });

// The 0x55 fill shows that a read with no sources writes nothing into the buffer, both before any
// source is added and after the last one is removed.
TEST(MixerStream, WithoutSourcesReadsNothingAndLeavesTheBufferAlone) {
    MixerStream mixer;
    std::vector<std::uint8_t> buffer(kBlockBytes, 0x55);
    EXPECT_EQ(mixer.read(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x55), static_cast<std::ptrdiff_t>(kBlockBytes));

    const auto source = std::make_shared<ConstantSource>(100);
    ASSERT_TRUE(mixer.addSource(source));
    EXPECT_EQ(mixer.read(buffer.data(), buffer.size()), kBlockBytes);
    ASSERT_TRUE(mixer.removeSource(source.get()));
    std::fill(buffer.begin(), buffer.end(), 0x55);
    EXPECT_EQ(mixer.read(buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x55), static_cast<std::ptrdiff_t>(kBlockBytes));
}

// pushed holds 1000 stereo frames (2000 samples) of value 2000. While it lasts, each sample is
// 3000; once it runs dry only the constant 1000 remains, and the next block is all 1000.
TEST(MixerStream, ASourceThatRunsDryContributesSilenceForTheRest) {
    MixerStream mixer;
    auto pushed = std::make_shared<PushStream>(AudioFormat{});
    const std::vector<std::int16_t> some(1000 * 2, 2000);
    pushed->put(some.data(), some.size() * 2);
    ASSERT_TRUE(mixer.addSource(pushed));
    ASSERT_TRUE(mixer.addSource(std::make_shared<ConstantSource>(1000)));

    const std::vector<std::int16_t> samples = readBlock(mixer);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], i < some.size() ? 3000 : 1000) << "sample " << i;
    EXPECT_EQ(readBlock(mixer)[0], 1000);
}

// Only the first add of a source succeeds. Adding null, adding a zero-channel format, removing
// null and removing a second time all fail, leaving no sources.
TEST(MixerStream, RejectsDuplicatesUnknownsAndUnconvertibleFormats) {
    MixerStream mixer;
    const auto source = std::make_shared<ConstantSource>(1);
    EXPECT_TRUE(mixer.addSource(source));
    EXPECT_FALSE(mixer.addSource(source));
    EXPECT_FALSE(mixer.addSource(nullptr));
    EXPECT_FALSE(mixer.addSource(std::make_shared<ConstantSource>(1, AudioFormat{44100, 0})));
    EXPECT_FALSE(mixer.removeSource(nullptr));
    EXPECT_TRUE(mixer.removeSource(source.get()));
    EXPECT_FALSE(mixer.removeSource(source.get()));
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

// Adds 300 sources valued 0..299 and removes all but 7 and 100 before any read. A first read of
// 107 shows every queued change took effect.
TEST(MixerStream, ChangesMadeWhileNobodyReadsAreAllKept) {
    MixerStream mixer;
    std::vector<std::shared_ptr<ConstantSource>> sources;
    for (int i = 0; i < 300; ++i) {
        sources.push_back(std::make_shared<ConstantSource>(static_cast<std::int16_t>(i)));
        ASSERT_TRUE(mixer.addSource(sources.back()));
    }
    for (int i = 0; i < 300; ++i) {
        if (i != 7 && i != 100) {
            ASSERT_TRUE(mixer.removeSource(sources[static_cast<std::size_t>(i)].get()));
        }
    }
    EXPECT_EQ(mixer.sourceCount(), 2u);
    EXPECT_EQ(readBlock(mixer)[0], 107);
}

TEST(MixerStream, ARemovedSourceIsNotReadAgainAndIsReleasedOffTheReadingThread) {
    MixerStream mixer;
    const auto kept = std::make_shared<ConstantSource>(1000);
    auto removed = std::make_shared<ConstantSource>(2000, AudioFormat{16000, 1});
    ASSERT_TRUE(mixer.addSource(kept));
    ASSERT_TRUE(mixer.addSource(removed));
    EXPECT_EQ(readBlock(mixer)[0], 3000);

    ASSERT_TRUE(mixer.removeSource(removed.get()));
    const int readsBefore = removed->reads();
    EXPECT_EQ(readBlock(mixer)[0], 1000);
    // After removal the source's read count stays still, so the mixer no longer pulls it.
    EXPECT_EQ(removed->reads(), readsBefore);
    // The reader only hands the old list back; the next change releases it.
    ASSERT_TRUE(mixer.addSource(std::make_shared<ConstantSource>(1)));
    // A use count of 1 shows the mixer kept no reference to the removed source after that add.
    EXPECT_EQ(removed.use_count(), 1);
}

TEST(MixerStream, RemovingWhileAnotherThreadReadsStopsItsContribution) {
    MixerStream mixer;
    const auto kept = std::make_shared<ConstantSource>(1000);
    auto removed = std::make_shared<ConstantSource>(2000, AudioFormat{16000, 1});
    ASSERT_TRUE(mixer.addSource(kept));
    ASSERT_TRUE(mixer.addSource(removed));
    ReadingThread reader(mixer);
    ASSERT_TRUE(reader.waitForReads(3));
    EXPECT_EQ(reader.lastValue(), 3000);

    ASSERT_TRUE(mixer.removeSource(removed.get()));
    // The read running meanwhile may still use it; every read begun after may not.
    ASSERT_TRUE(reader.waitForReads(2));
    const int readsAfter = removed->reads();
    ASSERT_TRUE(reader.waitForReads(3));
    // Three more reads later the count has not moved, and the last sum is only kept's 1000.
    EXPECT_EQ(removed->reads(), readsAfter);
    EXPECT_EQ(reader.lastValue(), 1000);
    EXPECT_EQ(reader.wrongSizes(), 0);
}

TEST(MixerStream, AddingAndRemovingManyTimesWhileAnotherThreadReads) {
    // Sources of several rates and channel counts come and go while the reader runs.
    const AudioFormat formats[] = {{16000, 1}, {44100, 2}, {48000, 2}, {8000, 1}, {48000, 6}};
    MixerStream mixer;
    std::vector<std::shared_ptr<PushStream>> mixed;
    ReadingThread reader(mixer);
    // A count of changes, not a time: a slow (sanitized, busy) machine does the same work. The
    // deadline only bounds the loop.
    constexpr std::size_t kChanges = 200;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t changes = 0;
    while (changes < kChanges && std::chrono::steady_clock::now() < end) {
        // Adds while fewer than four sources are mixed or on every third change; otherwise removes
        // the one at changes % size. This way the set keeps changing in size and membership.
        if (mixed.size() < 4 || changes % 3 == 0) {
            mixed.push_back(sineStream(formats[changes % std::size(formats)], 440, 3000, 0.3));
            ASSERT_TRUE(mixer.addSource(mixed.back()));
        } else {
            const std::size_t victim = changes % mixed.size();
            ASSERT_TRUE(mixer.removeSource(mixed[victim].get()));
            mixed.erase(mixed.begin() + static_cast<std::ptrdiff_t>(victim));
        }
        ++changes;
        // A short pause every 8 changes gives the reader time to run between edits.
        if (changes % 8 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The mixer's count must match the test's own list after all edits. Two more reads then show
    // that none returned a wrong size.
    EXPECT_EQ(mixer.sourceCount(), mixed.size());
    ASSERT_TRUE(reader.waitForReads(2));
    EXPECT_EQ(reader.wrongSizes(), 0);
    EXPECT_EQ(changes, kChanges);
}

} // namespace
