#pragma once

#include <sys/types.h>

#include <optional>

namespace velmaru {

// The user id of the process at the other end of a connected Unix-domain socket, as the kernel
// recorded it when the connection was made; none for anything else.
std::optional<uid_t> peerUserId(int socket);

// Whether that process runs as this program's (effective) user.
bool peerIsSameUser(int socket);

} // namespace velmaru
