/*
 * Reads the peer's credentials with SO_PEERCRED; a call that fails or returns a structure of
 * another size gives no id, so peerIsSameUser is false.
 */
#include "services/control/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace velmaru {

std::optional<uid_t> peerUserId(int socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsSameUser(int socket) {
    const std::optional<uid_t> uid = peerUserId(socket);
    return uid && *uid == ::geteuid();
}

} // namespace velmaru
