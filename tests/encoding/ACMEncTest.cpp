#include "encoding/ACMEnc.h"
#include "core/AudioBlock.h"

#include "support/EncodedAudio.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The in-process MP3 encoder: its profile list, the choice of a profile by bit rate, and 2 s of a
// 1 kHz tone encoded block by block and checked by decoding it with FFmpeg's tools.

using namespace velmaru;

using namespace velmaru::test;

namespace {

Mp3Profile profile(int rate, int kbps, int channels) {
    return {rate, kbps * 125, channels, QString()};
}

std::optional<Mp3Profile> findProfile(const QList<Mp3Profile>& profiles, int rate, int kbps, int channels) {
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const Mp3Profile& candidate) {
        return candidate.sampleRate == rate && candidate.kbps() == kbps && candidate.channels == channels;
    });
    if (found == profiles.end())
        return std::nullopt;
    return *found;
}

// The tone through the encoder in capture-sized blocks, as the relay loop hands them, then flushed.
void feedTone(TACMEnc& encoder) {
    const std::vector<std::uint8_t> pcm = stereoTone();
    for (std::size_t offset = 0; offset < pcm.size(); offset += audio_block::kCaptureBytes)
        encoder.WriteBuffer(pcm.data() + offset,
                            std::min<std::size_t>(audio_block::kCaptureBytes, pcm.size() - offset));
    encoder.flush();
}

void collectInto(TACMEnc& encoder, QByteArray& encoded) {
    encoder.setOnEncoded([&encoded](const std::uint8_t* buffer, std::size_t bytes) {
        encoded.append(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(bytes));
    });
}

// Writes the stream to a file and checks that FFmpeg reads it as the profile's MP3 carrying the tone.
void expectToneAsMp3(const QByteArray& encoded, const Mp3Profile& target) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        << "setup.sh installs ffmpeg";
    ASSERT_FALSE(encoded.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("stream.mp3"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(encoded), encoded.size());
    out.close();

    const QMap<QString, QString> stream = probe(file);
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")), QStringLiteral("mp3"));
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toInt(), target.sampleRate);
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), target.channels);
    // LAME's start delay and the padding of its last frame lengthen the stream by up to two frames
    // of 1,152 samples, which weighs most at the lowest rates.
    const double duration = stream.value(QStringLiteral("duration")).toDouble();
    EXPECT_GE(duration, kToneSeconds - 0.01);
    EXPECT_LE(duration, kToneSeconds + 2.0 * 1152 / target.sampleRate);

    const std::vector<std::int16_t> samples = decode(file);
    EXPECT_NEAR(dominantFrequency(samples, target.sampleRate, target.channels), kToneHz, 20.0);
}

} // namespace

TEST(AcmProfiles, OfferEveryRateAndBitRateOfItsMpegVersionInMonoAndStereo) {
    const TACMEnc encoder;
    EXPECT_TRUE(encoder.GetLoaded());
    // 44100 and 32000 Hz with 14 rates each, 22050 and 16000 Hz with 14, 11025 and 8000 Hz with 8.
    ASSERT_EQ(encoder.GetProfileCount(), 2 * (2 * 14 + 2 * 14 + 2 * 8));
    ASSERT_EQ(encoder.GetProfiles().size(), encoder.GetProfileCount());

    QSet<QString> names;
    for (int index = 0; index < encoder.GetProfileCount(); ++index) {
        EXPECT_EQ(encoder.GetProfileName(index), encoder.GetProfile(index).name);
        names.insert(encoder.GetProfileName(index));
    }
    EXPECT_EQ(names.size(), encoder.GetProfileCount());

    const auto stereo128 = findProfile(encoder.GetProfiles(), 44100, 128, 2);
    ASSERT_TRUE(stereo128);
    EXPECT_EQ(stereo128->name, QStringLiteral("MPEG Layer-3, 44100 Hz, 128 kbps, ステレオ"));
    const auto mono48 = findProfile(encoder.GetProfiles(), 22050, 48, 1);
    ASSERT_TRUE(mono48);
    EXPECT_EQ(mono48->name, QStringLiteral("MPEG Layer-3, 22050 Hz, 48 kbps, モノラル"));
    EXPECT_FALSE(findProfile(encoder.GetProfiles(), 44100, 8, 1)) << "8 kbit/s is not MPEG-1";
    EXPECT_FALSE(findProfile(encoder.GetProfiles(), 11025, 80, 1)) << "80 kbit/s is not MPEG-2.5";
}

TEST(AcmProfiles, RunFromHighestRateAndLowestBitRateWithMonoFirst) {
    const QList<Mp3Profile> profiles = encodableMp3Profiles();
    const auto order = [](const Mp3Profile& p) {
        return std::make_tuple(-p.sampleRate, p.bytesPerSecond, p.channels);
    };
    EXPECT_TRUE(std::is_sorted(
        profiles.begin(), profiles.end(),
        [&](const Mp3Profile& left, const Mp3Profile& right) { return order(left) < order(right); }));
    EXPECT_EQ(TACMEnc().destinationProfile().name, profiles.first().name);
}

// The list holds no promise the encoder cannot keep: each profile sets up at exactly its own rate
// and bit rate.
TEST(AcmProfiles, EverySingleOneSetsUpTheEncoder) {
    TACMEnc encoder;
    for (const Mp3Profile& target : encoder.GetProfiles()) {
        encoder.setDestinationProfile(target);
        EXPECT_EQ(encoder.QuerySettings(), 0) << target.name.toStdString();
    }
}

struct BitrateCase {
    const char* name;
    QList<Mp3Profile> profiles;
    int kbps;
    int expected;
};

class IndexOfBitrate : public ::testing::TestWithParam<BitrateCase> {};

TEST_P(IndexOfBitrate, TakesTheMiddleOfTheMatchesByFallingRate) {
    EXPECT_EQ(indexOfBitrate(GetParam().profiles, GetParam().kbps), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IndexOfBitrate,
    ::testing::Values(BitrateCase{"FourRatesTakesThe32000One",
                                  {profile(48000, 48, 2), profile(44100, 48, 2), profile(32000, 48, 2),
                                   profile(24000, 48, 2)},
                                  48,
                                  2},
                      // Position counts in the rate order, the answer is the index in the list as given.
                      BitrateCase{"UnsortedListAmongOtherBitRates",
                                  {profile(44100, 48, 2), profile(24000, 48, 2), profile(44100, 128, 2),
                                   profile(48000, 48, 2), profile(32000, 48, 2)},
                                  48,
                                  4},
                      // Equal rates keep their list order.
                      BitrateCase{"EqualRatesStayInListOrder",
                                  {profile(22050, 48, 1), profile(22050, 48, 2), profile(16000, 48, 1)},
                                  48,
                                  1},
                      BitrateCase{"SingleMatch", {profile(44100, 128, 2), profile(22050, 48, 1)}, 48, 1},
                      // Bytes per second are cut down to whole kbit/s.
                      BitrateCase{"BytesPerSecondRoundDown", {{44100, 6124, 2, QString()}}, 48, 0},
                      BitrateCase{"NoMatch", {profile(44100, 128, 2), profile(22050, 56, 1)}, 48, -1},
                      BitrateCase{"EmptyList", {}, 48, -1}),
    [](const ::testing::TestParamInfo<BitrateCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST(AcmEncoder, IndexOfBitrateFindsA48KbpsProfileInItsOwnList) {
    const TACMEnc encoder;
    const int index = encoder.IndexOfBitrate(48);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, encoder.GetProfileCount());
    EXPECT_EQ(encoder.GetProfile(index).kbps(), 48);
    EXPECT_EQ(encoder.IndexOfBitrate(7), -1);
}

TEST(AcmEncoder, RefusesTargetsItCannotEncode) {
    TACMEnc encoder;
    for (const Mp3Profile& impossible :
         {profile(44100, 8, 2), profile(22050, 320, 1), profile(12345, 48, 1), profile(44100, 130, 2),
          profile(44100, 128, 3), profile(44100, 128, 0)}) {
        encoder.setDestinationProfile(impossible);
        EXPECT_LT(encoder.QuerySettings(), 0)
            << impossible.sampleRate << " Hz " << impossible.kbps() << " kbit/s " << impossible.channels;
    }
}

TEST(AcmEncoder, ExecuteMarksItEncodingForGood) {
    TACMEnc encoder;
    EXPECT_FALSE(encoder.isEncoding());
    encoder.setDestinationProfile(profile(44100, 128, 2));
    ASSERT_EQ(encoder.QuerySettings(), 0);
    encoder.Execute();
    EXPECT_TRUE(encoder.isEncoding());
    encoder.flush();
    EXPECT_TRUE(encoder.isEncoding());
}

TEST(AcmEncoder, EncodesNothingUntilSetUpNorAfterAFailedSetUp) {
    TACMEnc encoder;
    QByteArray encoded;
    collectInto(encoder, encoded);
    feedTone(encoder);
    EXPECT_TRUE(encoded.isEmpty());

    encoder.setDestinationProfile(profile(44100, 128, 2));
    ASSERT_EQ(encoder.QuerySettings(), 0);
    encoder.setDestinationProfile(profile(44100, 8, 2));
    ASSERT_LT(encoder.QuerySettings(), 0);
    feedTone(encoder);
    EXPECT_TRUE(encoded.isEmpty());
}

// Without an output handler the encoded bytes are dropped and the stream goes on: a handler set
// midway gets exactly what an encoder that had one all along produced from then on.
TEST(AcmEncoder, RunsWithoutAnOutputHandler) {
    const Mp3Profile target = profile(44100, 128, 2);
    const std::vector<std::uint8_t> pcm = stereoTone();
    const std::size_t firstHalf = pcm.size() / 2 / audio_block::kCaptureBytes * audio_block::kCaptureBytes;

    TACMEnc throughout;
    QByteArray whole;
    collectInto(throughout, whole);
    throughout.setDestinationProfile(target);
    ASSERT_EQ(throughout.QuerySettings(), 0);
    throughout.WriteBuffer(pcm.data(), firstHalf);
    const qsizetype beforeHandler = whole.size();
    ASSERT_GT(beforeHandler, 0);
    throughout.WriteBuffer(pcm.data() + firstHalf, pcm.size() - firstHalf);
    throughout.flush();

    TACMEnc late;
    late.setDestinationProfile(target);
    ASSERT_EQ(late.QuerySettings(), 0);
    late.WriteBuffer(pcm.data(), firstHalf);
    QByteArray rest;
    collectInto(late, rest);
    late.WriteBuffer(pcm.data() + firstHalf, pcm.size() - firstHalf);
    late.flush();
    EXPECT_EQ(rest, whole.mid(beforeHandler));
}

class AcmTone : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(AcmTone, DecodesAsTheProfileWithTheTone) {
    const auto [rate, kbps, channels] = GetParam();
    const Mp3Profile target = profile(rate, kbps, channels);
    TACMEnc encoder;
    QByteArray encoded;
    collectInto(encoder, encoded);
    encoder.setDestinationProfile(target);
    ASSERT_EQ(encoder.QuerySettings(), 0);
    encoder.Execute();
    feedTone(encoder);
    expectToneAsMp3(encoded, target);
}

INSTANTIATE_TEST_SUITE_P(Profiles, AcmTone,
                         ::testing::Values(std::make_tuple(44100, 128, 2), std::make_tuple(32000, 320, 1),
                                           std::make_tuple(22050, 48, 1), std::make_tuple(16000, 32, 2),
                                           std::make_tuple(11025, 24, 1), std::make_tuple(8000, 16, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& caseInfo) {
                             return "Hz" + std::to_string(std::get<0>(caseInfo.param)) + "Kbps" +
                                    std::to_string(std::get<1>(caseInfo.param)) + "Channels" +
                                    std::to_string(std::get<2>(caseInfo.param));
                         });

// A new broadcast sets the encoder up afresh: nothing of the earlier stream leaks into the new one.
TEST(AcmEncoder, SecondSetUpStartsANewStream) {
    TACMEnc encoder;
    QByteArray encoded;
    collectInto(encoder, encoded);
    encoder.setDestinationProfile(profile(44100, 128, 2));
    ASSERT_EQ(encoder.QuerySettings(), 0);
    const std::vector<std::uint8_t> pcm = stereoTone();
    encoder.WriteBuffer(pcm.data(), audio_block::kCaptureBytes);

    const Mp3Profile second = profile(22050, 64, 1);
    encoder.setDestinationProfile(second);
    ASSERT_EQ(encoder.QuerySettings(), 0);
    encoded.clear();
    feedTone(encoder);
    expectToneAsMp3(encoded, second);
}

// Blocks longer than one capture period and blocks ending in half a frame are both taken.
TEST(AcmEncoder, TakesOddSizedBlocks) {
    TACMEnc encoder;
    QByteArray encoded;
    collectInto(encoder, encoded);
    const Mp3Profile target = profile(44100, 96, 2);
    encoder.setDestinationProfile(target);
    ASSERT_EQ(encoder.QuerySettings(), 0);
    const std::vector<std::uint8_t> pcm = stereoTone();
    const std::size_t half = pcm.size() / 2;
    encoder.WriteBuffer(pcm.data(), half + 2);
    encoder.WriteBuffer(pcm.data() + half, pcm.size() - half);
    encoder.flush();
    expectToneAsMp3(encoded, target);
}
