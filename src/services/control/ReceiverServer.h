#pragma once

#include "services/control/ReceiverCommands.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace velmaru {

class PlayerControl;
class ReceiverConnection;
class ReceiverEndpoint;

// The receiver other programs of the same user steer the internal player through: the Unix-domain
// socket "velmaru-receiver" in the user's runtime folder (ReceiverFolder.h), frames as in
// ReceiverProtocol.h. Only processes of this user get in: any other is closed at once, before a byte
// is read. At most kMaxConnections clients at a time; one more is closed at once.
//
// One program of a user has the receiver: a second one started meanwhile finds it InUse and runs on
// without it, while the first keeps serving. A socket left behind by a program that died is taken
// over. Lives on the main thread and never waits there: every read is what has already arrived.
// `player` must outlive the server.
class ReceiverServer : public QObject {
    Q_OBJECT

public:
    enum class State { Stopped, Listening, InUse, Failed };
    static constexpr int kMaxConnections = 16;

    ReceiverServer(PlayerControl& player, ReceiverCommands::NoticeHandler notice, QObject* parent = nullptr);
    ~ReceiverServer() override;

    // Takes the socket and starts accepting clients.
    State start();
    State state() const { return FState; }
    // Why the socket was not taken (InUse, Failed).
    QString problem() const { return FProblem; }
    QString socketPath() const;
    int connectionCount() const { return static_cast<int>(FConnections.size()); }
    // How long a begun frame may take to arrive whole, for clients accepted from now on.
    void setFrameTimeout(std::chrono::milliseconds timeout) { FFrameTimeout = timeout; }

private:
    void acceptWaiting();
    std::int64_t runCommand(ReceiverConnection& from, std::uint32_t code, const QByteArray& data);
    void setTrackEndListener(ReceiverConnection* connection);
    void forget(ReceiverConnection* connection);

    PlayerControl& FPlayer;
    ReceiverCommands FCommands;
    std::unique_ptr<ReceiverEndpoint> FEndpoint;
    QSocketNotifier* FAcceptNotifier = nullptr;
    std::vector<ReceiverConnection*> FConnections; // children
    // The connection told of each track's end (one, as the player has one listener); none: nobody.
    QPointer<ReceiverConnection> FTrackEndListener;
    std::chrono::milliseconds FFrameTimeout;
    State FState = State::Stopped;
    QString FProblem;
};

} // namespace velmaru
