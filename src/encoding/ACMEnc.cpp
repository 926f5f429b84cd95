#include "encoding/ACMEnc.h"

#include "core/AudioBlock.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace velmaru {
namespace {

static_assert(std::endian::native == std::endian::little, "the program's PCM is little-endian");

constexpr std::array kOutputRates{44100, 32000, 22050, 16000, 11025, 8000};
constexpr std::array kMpeg1Kbps{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array kMpeg2Kbps{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array kMpeg25Kbps{8, 16, 24, 32, 40, 48, 56, 64};
constexpr int kBytesPerKbps = 125;

// The bit rates of the MPEG version that carries `rate`.
std::span<const int> bitratesAt(int rate) {
    if (rate >= 32000)
        return kMpeg1Kbps;
    if (rate >= 16000)
        return kMpeg2Kbps;
    return kMpeg25Kbps;
}

QString profileName(int rate, int kbps, int channels) {
    return QStringLiteral("MPEG Layer-3, %1 Hz, %2 kbps, %3")
        .arg(rate)
        .arg(kbps)
        .arg(channels == 1 ? QStringLiteral("モノラル") : QStringLiteral("ステレオ"));
}

// LAME's bound for the output of one call with `frames` frames of input.
std::size_t mp3BufferBytes(std::size_t frames) {
    return frames * 5 / 4 + 7200;
}

} // namespace

QList<Mp3Profile> encodableMp3Profiles() {
    QList<Mp3Profile> profiles;
    for (const int rate : kOutputRates) {
        for (const int kbps : bitratesAt(rate)) {
            for (const int channels : {1, 2})
                profiles.append({rate, kbps * kBytesPerKbps, channels, profileName(rate, kbps, channels)});
        }
    }
    return profiles;
}

int indexOfBitrate(const QList<Mp3Profile>& profiles, int kbps) {
    std::vector<int> matches;
    for (int index = 0; index < profiles.size(); ++index) {
        if (profiles.at(index).kbps() == kbps)
            matches.push_back(index);
    }
    if (matches.empty())
        return -1;
    std::stable_sort(matches.begin(), matches.end(), [&profiles](int left, int right) {
        return profiles.at(left).sampleRate > profiles.at(right).sampleRate;
    });
    return matches.at(matches.size() / 2);
}

void TACMEnc::LameCloser::operator()(lame_global_struct* flags) const {
    lame_close(flags);
}

TACMEnc::TACMEnc()
    : FCh(audio_block::kChannels), FSRate(audio_block::kSampleRate),
      FBitPerSample(audio_block::kBytesPerSample * 8), FProfileList(encodableMp3Profiles()),
      FProfiles(static_cast<int>(FProfileList.size())) {
    if (FProfiles > 0)
        FDestinationProfile = FProfileList.first();
}

TACMEnc::~TACMEnc() = default;

const Mp3Profile& TACMEnc::GetProfile(int index) const {
    return FProfileList.at(index);
}

QString TACMEnc::GetProfileName(int index) const {
    return GetProfile(index).name;
}

int TACMEnc::QuerySettings() {
    FEncoder.reset();
    const Mp3Profile& target = FDestinationProfile;
    if (target.channels != 1 && target.channels != 2)
        return -1;

    std::unique_ptr<lame_global_struct, LameCloser> encoder(lame_init());
    if (!encoder)
        return -1;
    lame_set_in_samplerate(encoder.get(), static_cast<int>(FSRate));
    lame_set_num_channels(encoder.get(), static_cast<int>(FCh));
    lame_set_out_samplerate(encoder.get(), target.sampleRate);
    lame_set_VBR(encoder.get(), vbr_off);
    lame_set_brate(encoder.get(), target.kbps());
    lame_set_mode(encoder.get(), target.channels == 1 ? MONO : JOINT_STEREO);
    // A stream has no start to go back to, so no Xing/Info frame.
    lame_set_bWriteVbrTag(encoder.get(), 0);
    const int result = lame_init_params(encoder.get());
    if (result < 0)
        return result;
    // LAME quietly moves a rate or bit rate it cannot encode to a near one; the server would be
    // told something other than what it gets.
    if (lame_get_out_samplerate(encoder.get()) != target.sampleRate ||
        lame_get_brate(encoder.get()) != target.kbps())
        return -1;

    FInput.resize(static_cast<std::size_t>(audio_block::kCaptureFrames) * FCh);
    FOutput.resize(mp3BufferBytes(audio_block::kCaptureFrames));
    FEncoder = std::move(encoder);
    return 0;
}

void TACMEnc::WriteBuffer(const std::uint8_t* pcm, std::size_t bytes) {
    if (!FEncoder)
        return;
    const std::size_t bytesPerFrame = FCh * FBitPerSample / 8;
    const std::size_t framesPerChunk = FInput.size() / FCh;
    std::size_t frames = bytes / bytesPerFrame;
    // Longer blocks than a capture period go through in pieces, so the buffers never grow here.
    while (frames > 0) {
        const std::size_t chunk = std::min(frames, framesPerChunk);
        std::memcpy(FInput.data(), pcm, chunk * bytesPerFrame);
        deliver(lame_encode_buffer_interleaved(FEncoder.get(), FInput.data(), static_cast<int>(chunk),
                                               FOutput.data(), static_cast<int>(FOutput.size())));
        pcm += chunk * bytesPerFrame;
        frames -= chunk;
    }
}

void TACMEnc::flush() {
    if (!FEncoder)
        return;
    deliver(lame_encode_flush(FEncoder.get(), FOutput.data(), static_cast<int>(FOutput.size())));
    FEncoder.reset();
}

void TACMEnc::deliver(int encodedBytes) const {
    if (encodedBytes > 0 && FEncEvent)
        FEncEvent(FOutput.data(), static_cast<std::size_t>(encodedBytes));
}

} // namespace velmaru
