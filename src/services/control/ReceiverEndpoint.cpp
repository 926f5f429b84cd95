#include "services/control/ReceiverEndpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmaru {
namespace {

// Connections waiting to be accepted; the main thread takes them at its next turn.
constexpr int kListenBacklog = 16;

} // namespace

ReceiverEndpoint::ReceiverEndpoint(std::string socketPath) : FSocketPath(std::move(socketPath)) {
    take();
}

ReceiverEndpoint::~ReceiverEndpoint() {
    if (FState == State::Listening)
        ::unlink(FSocketPath.c_str());
}

void ReceiverEndpoint::fail(const std::string& what) {
    FProblem = what + ": " + std::strerror(errno);
    FListener.reset();
    FState = State::Failed;
}

void ReceiverEndpoint::take() {
    const std::string lockPath = FSocketPath + ".lock";
    FLock.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!FLock.valid())
        return fail(lockPath);
    if (::flock(FLock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            FProblem = FSocketPath + " belongs to another running VelMaru";
            FState = State::InUse;
            return;
        }
        return fail(lockPath);
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (FSocketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail(FSocketPath);
    }
    std::memcpy(address.sun_path, FSocketPath.c_str(), FSocketPath.size() + 1);

    // Nobody holds the lock, so a socket file here is a dead program's.
    if (::unlink(FSocketPath.c_str()) != 0 && errno != ENOENT)
        return fail(FSocketPath);
    FListener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!FListener.valid())
        return fail("socket");
    if (::bind(FListener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(FSocketPath);
    // The folder already keeps everyone else out; the socket says so too.
    if (::chmod(FSocketPath.c_str(), 0600) != 0 || ::listen(FListener.get(), kListenBacklog) != 0) {
        const int error = errno;
        ::unlink(FSocketPath.c_str());
        errno = error;
        return fail(FSocketPath);
    }
    FState = State::Listening;
}

} // namespace velmaru
