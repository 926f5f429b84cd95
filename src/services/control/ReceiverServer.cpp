/*
 * Accepts local clients on the receiver socket and steers the player through their commands.
 * start() takes the socket; from then on a socket notifier wakes acceptWaiting(), which wraps each
 * admitted client in a ReceiverConnection whose commands come back through runCommand().
 * runCommand() handles TrackEndListener itself and passes every other code to FCommands. At most
 * one connection is the track-end listener; the player's callback is installed while one is
 * registered and removed when none is. When a connection closes, forget() drops it from the list
 * and from the listener role before it is deleted.
 */
#include "services/control/ReceiverServer.h"

#include "player/PlayerControl.h"
#include "services/control/PeerCredentials.h"
#include "services/control/ReceiverConnection.h"
#include "services/control/ReceiverEndpoint.h"
#include "services/control/ReceiverFolder.h"

#include <QSocketNotifier>

#include <sys/socket.h>

#include <algorithm>

namespace velmaru {
namespace {

// Clients taken per wake of the main thread; the rest wait in the listen queue for the next one.
constexpr int kAcceptsPerWake = 8;

} // namespace

ReceiverServer::ReceiverServer(PlayerControl& player, ReceiverCommands::NoticeHandler notice, QObject* parent)
    : QObject(parent), FPlayer(player), FCommands(player, std::move(notice)),
      FFrameTimeout(ReceiverConnection::kFrameTimeout) {}

ReceiverServer::~ReceiverServer() {
    // The player's callback captures this server, so it is removed before anything else goes.
    setTrackEndListener(nullptr);
    // The connections go with their parent; none may call back into a server half gone.
    for (ReceiverConnection* connection : FConnections)
        connection->disconnect(this);
}

ReceiverServer::State ReceiverServer::start() {
    // Once listening, a second call changes nothing; after InUse or Failed it tries again from the
    // start.
    if (FState == State::Listening)
        return FState;
    std::string whyNot;
    const std::optional<std::string> path = receiver::receiverSocketPath(receiver::FolderUse::Create, whyNot);
    if (!path) {
        FProblem = QString::fromStdString(whyNot);
        return FState = State::Failed;
    }
    // A new endpoint is kept only when it listens; otherwise the unique_ptr closes it on return.
    auto endpoint = std::make_unique<ReceiverEndpoint>(*path);
    FProblem = QString::fromStdString(endpoint->problem());
    switch (endpoint->state()) {
    case ReceiverEndpoint::State::InUse:
        return FState = State::InUse;
    case ReceiverEndpoint::State::Failed:
        return FState = State::Failed;
    case ReceiverEndpoint::State::Listening:
        break;
    }
    FEndpoint = std::move(endpoint);
    // The notifier is a child of the server and fires whenever the listening socket is readable.
    FAcceptNotifier = new QSocketNotifier(FEndpoint->listener(), QSocketNotifier::Read, this);
    connect(FAcceptNotifier, &QSocketNotifier::activated, this, &ReceiverServer::acceptWaiting);
    return FState = State::Listening;
}

QString ReceiverServer::socketPath() const {
    return FEndpoint ? QString::fromStdString(FEndpoint->socketPath()) : QString();
}

void ReceiverServer::acceptWaiting() {
    // A failed accept, for example with nothing waiting, ends the wake. Rejected clients also
    // count toward the 8, and their UniqueFd closes them when the iteration ends.
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        UniqueFd client(::accept4(FEndpoint->listener(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client.valid())
            return;
        // Another user's process, or one client too many: closed before a byte is read.
        if (!peerIsSameUser(client.get()) || connectionCount() >= kMaxConnections)
            continue;
        // Ownership of the descriptor passes to the connection.
        auto* connection = new ReceiverConnection(
            client.release(),
            [this](ReceiverConnection& from, std::uint32_t code, const QByteArray& data) {
                // The connection passes itself as `from`, so a TrackEndListener command can
                // register the very client that sent it.
                return runCommand(from, code, data);
            },
            FFrameTimeout, this);
        connect(connection, &ReceiverConnection::closed, this, &ReceiverServer::forget);
        FConnections.push_back(connection);
    }
}

std::int64_t ReceiverServer::runCommand(ReceiverConnection& from, std::uint32_t code,
                                        const QByteArray& data) {
    if (code != static_cast<std::uint32_t>(receiver::Command::TrackEndListener))
        return FCommands.run(code, data);
    // Like a window handle: any value but 0 names this connection, 0 names nobody. A block too
    // short to hold a value changes nothing.
    if (data.size() >= 4)
        setTrackEndListener(data.left(4) == QByteArray(4, '\0') ? nullptr : &from);
    return receiver::kNoAnswer;
}

// Clearing when nobody is registered returns early and leaves the player untouched.
void ReceiverServer::setTrackEndListener(ReceiverConnection* connection) {
    if (!connection && !FTrackEndListener)
        return;
    FTrackEndListener = connection;
    if (connection) {
        // The callback reads FTrackEndListener when the track ends. Because it is a QPointer, a
        // deleted connection reads as null and nothing is sent.
        FPlayer.setTrackEndListener([this] {
            if (FTrackEndListener)
                FTrackEndListener->sendTrackEnd();
        });
    } else {
        FPlayer.setTrackEndListener({});
    }
}

// deleteLater rather than delete, because forget() runs inside the connection's own closed signal.
void ReceiverServer::forget(ReceiverConnection* connection) {
    if (FTrackEndListener == connection)
        setTrackEndListener(nullptr);
    FConnections.erase(std::remove(FConnections.begin(), FConnections.end(), connection), FConnections.end());
    connection->deleteLater();
}

} // namespace velmaru
