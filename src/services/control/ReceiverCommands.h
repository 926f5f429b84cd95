#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace velmaru {

class PlayerControl;

// The numbered commands other programs send through the receiver, run on the internal player (see
// ReceiverProtocol.h for the codes and their answers). Runs on the main thread.
//
// Arguments: an integer is the block's first 4 bytes, little-endian and signed; a path is the
// block's UTF-8 bytes up to the first NUL (or the end) and must be absolute. A command whose argument
// is missing or malformed is not run and answers as an unknown code does (1), except the tag read,
// which answers 0 as for an unreadable file. A path naming something other than a plain file (a
// named pipe, a device, a folder) is refused the same way: opening one could stall the main thread.
class ReceiverCommands {
public:
    // A media player's now-playing notice, as text.
    using NoticeHandler = std::function<void(const QString& text)>;

    ReceiverCommands(PlayerControl& player, NoticeHandler notice);

    // Every command but the track-end registration, which belongs to the connection it came on.
    std::int64_t run(std::uint32_t code, const QByteArray& data);

private:
    PlayerControl& FPlayer;
    NoticeHandler FNotice;
};

} // namespace velmaru
