/*
 * Decodes each command's argument block and calls the matching PlayerControl method, returning the
 * player's answer or kNoAnswer. Arguments are checked before the player is touched, so a bad block
 * leaves the player as it was.
 */
#include "services/control/ReceiverCommands.h"

#include "player/PlayerControl.h"
#include "player/TagRecord.h"
#include "services/control/ReceiverProtocol.h"

#include <QStringDecoder>

#include <sys/stat.h>

#include <bit>
#include <optional>

namespace velmaru {
namespace {

using receiver::Command;

std::optional<std::int32_t> integerArgument(const QByteArray& data) {
    if (data.size() < 4)
        return std::nullopt;
    // Bytes after the first four are ignored; the bytes FF FF FF FF give -1.
    return static_cast<std::int32_t>(
        receiver::getU32(reinterpret_cast<const std::uint8_t*>(data.constData())));
}

// Absolute, valid UTF-8, and either missing or a plain file.
std::optional<QString> pathArgument(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    const QByteArray bytes = end < 0 ? data : data.left(end);
    // The decoder is stateless, so hasError reports a malformed sequence in this block alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(bytes);
    if (utf8.hasError() || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    struct stat status {};
    // stat follows symbolic links, so a link to a plain file passes; a path where stat fails, such
    // as one that does not exist, is let through.
    if (::stat(bytes.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return std::nullopt;
    return path;
}

// Positions and lengths travel as 32 bits, sign-extended.
std::int64_t cutTo32Bits(std::int64_t value) {
    // Keeps the low 32 bits and reads them as signed: 0x1_0000_0005 gives 5, and 0xFFFF_FFFF gives
    // -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The file's length in whole seconds (the fraction dropped); 0 when it cannot be read.
} // namespace

ReceiverCommands::ReceiverCommands(PlayerControl& player, NoticeHandler notice)
    : FPlayer(player), FNotice(std::move(notice)) {}

std::int64_t ReceiverCommands::run(std::uint32_t code, const QByteArray& data) {
    switch (static_cast<Command>(code)) {
    case Command::OpenFile:
        if (const std::optional<QString> path = pathArgument(data))
            FPlayer.OpenFile(*path);
        break;
    case Command::Play:
        FPlayer.Play();
        break;
    case Command::Stop:
        FPlayer.Stop();
        break;
    case Command::Rewind:
        FPlayer.Rewind();
        break;
    case Command::GetPosition:
        return cutTo32Bits(FPlayer.GetPosition());
    case Command::SetPosition:
        if (const std::optional<std::int32_t> position = integerArgument(data))
            FPlayer.SetPosition(*position);
        break;
    case Command::GetMax:
        return cutTo32Bits(FPlayer.GetMax());
    case Command::Bytes2Second:
        if (const std::optional<std::int32_t> bytes = integerArgument(data))
            return std::bit_cast<std::int64_t>(FPlayer.Bytes2Second(*bytes));
        break;
    case Command::GetVolume:
        return FPlayer.GetVolume();
    case Command::SetVolume:
        if (const std::optional<std::int32_t> dB = integerArgument(data))
            FPlayer.SetVolume(*dB);
        break;
    case Command::IsPlaying:
        return FPlayer.IsPlaying() ? 1 : 0;
    case Command::ReadTagRecord: {
        const std::optional<QString> path = pathArgument(data);
        return path ? ReadTagRecord(*path).TotalTime : 0;
    }
    case Command::NowPlayingNotice:
        if (FNotice)
            FNotice(QString::fromUtf8(data));
        break;
    case Command::TrackEndListener:
        // Answered here as an unknown code would be, because the connection handles the
        // registration.
        break;
    }
    // Codes outside the enumeration fall through the switch and end here.
    return receiver::kNoAnswer;
}

} // namespace velmaru
