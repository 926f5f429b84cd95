#pragma once

#include "encoding/EncoderPlan.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// libmp3lame's encoder context; only the implementation needs its header.
struct lame_global_struct;

namespace velmaru {

// Every target format the in-process encoder offers for the program's 44,100 Hz stereo input:
// output rates 44100, 32000, 22050, 16000, 11025 and 8000 Hz, each with the bit rates of its MPEG
// version, mono and joint stereo. Ordered by sample rate (highest first), then bit rate (lowest
// first), then mono before stereo, so the list reads from best to smallest like a menu.
QList<Mp3Profile> encodableMp3Profiles();

// The index in `profiles` of the profile that stands for `kbps`: of every profile at that bit rate,
// ordered by sample rate from highest (keeping list order among equal rates), the one at position
// count / 2. -1 when no profile has that bit rate.
int indexOfBitrate(const QList<Mp3Profile>& profiles, int kbps);

// MP3 encoder inside the process on libmp3lame. The relay loop feeds it the broadcast mix while the
// engine is cmACM; every chunk of MP3 it produces goes to the output handler.
class TACMEnc {
public:
    // Receives encoded bytes, on the thread that called WriteBuffer or flush. The bytes are only
    // valid during the call.
    using TEncodeEvent = std::function<void(const std::uint8_t* buffer, std::size_t bytes)>;

    TACMEnc();
    ~TACMEnc();
    TACMEnc(const TACMEnc&) = delete;
    TACMEnc& operator=(const TACMEnc&) = delete;

    // Linked into the program, so always there.
    bool GetLoaded() const { return true; }
    int GetProfileCount() const { return FProfiles; }
    const QList<Mp3Profile>& GetProfiles() const { return FProfileList; }
    // `index` must lie in 0 ... GetProfileCount() - 1.
    const Mp3Profile& GetProfile(int index) const;
    QString GetProfileName(int index) const;
    int IndexOfBitrate(int kbps) const { return indexOfBitrate(FProfileList, kbps); }

    void setDestinationProfile(const Mp3Profile& profile) { FDestinationProfile = profile; }
    const Mp3Profile& destinationProfile() const { return FDestinationProfile; }
    void setOnEncoded(TEncodeEvent handler) { FEncEvent = std::move(handler); }

    // Sets up a fresh encoder from the 16-bit stereo input to the destination profile, replacing
    // any earlier one. 0 on success; negative when that target cannot be encoded, and then nothing
    // is encoded until a later call succeeds. Call only while WriteBuffer is not running.
    int QuerySettings();
    // Marks the encoder as in use; it stays marked after the broadcast.
    void Execute() { FIsEncoding = true; }
    bool isEncoding() const { return FIsEncoding; }

    // Encodes one block of interleaved 16-bit stereo PCM (whole frames; a trailing partial frame is
    // ignored) and passes whatever MP3 bytes result to the output handler. Runs on the relay thread:
    // no allocation, no locks. Does nothing before a successful QuerySettings.
    void WriteBuffer(const std::uint8_t* pcm, std::size_t bytes);
    // Encodes what is still buffered and ends the stream; WriteBuffer does nothing afterwards until
    // the next QuerySettings.
    void flush();

private:
    struct LameCloser {
        void operator()(lame_global_struct* flags) const;
    };

    void deliver(int encodedBytes) const;

    std::uint32_t FCh;
    std::uint32_t FSRate;
    std::uint16_t FBitPerSample;
    std::atomic<bool> FIsEncoding = false;
    TEncodeEvent FEncEvent;
    Mp3Profile FDestinationProfile;
    QList<Mp3Profile> FProfileList;
    int FProfiles = 0;
    std::unique_ptr<lame_global_struct, LameCloser> FEncoder;
    std::vector<short> FInput;          // one block, copied so LAME gets aligned samples
    std::vector<unsigned char> FOutput; // LAME's bound for one block's output
};

} // namespace velmaru
