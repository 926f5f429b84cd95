#pragma once

#include "services/control/UniqueFd.h"

#include <string>

namespace velmaru {

// The receiver's listening socket and the lock that makes it this program's. A lock file beside
// the socket is held (flock) for as long as the socket is ours: the kernel lets go of it when the
// program ends in any way, so a socket whose lock is free was left by a program that died and is
// replaced, while a running program's socket is never taken.
class ReceiverEndpoint {
public:
    enum class State {
        Listening,
        InUse, // another running program of this user has the socket
        Failed
    };

    // `socketPath` lies in a folder only this user may enter (see ReceiverFolder.h).
    explicit ReceiverEndpoint(std::string socketPath);
    // Removes the socket file before the lock is let go.
    ~ReceiverEndpoint();
    ReceiverEndpoint(const ReceiverEndpoint&) = delete;
    ReceiverEndpoint& operator=(const ReceiverEndpoint&) = delete;

    State state() const { return FState; }
    // Why the socket could not be taken.
    const std::string& problem() const { return FProblem; }
    // Non-blocking; -1 unless listening.
    int listener() const { return FListener.get(); }
    const std::string& socketPath() const { return FSocketPath; }

private:
    void take();
    void fail(const std::string& what);

    const std::string FSocketPath;
    UniqueFd FLock;
    UniqueFd FListener; // after the lock: closed before it
    State FState = State::Failed;
    std::string FProblem;
};

} // namespace velmaru
