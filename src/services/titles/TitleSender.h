#pragma once

#include "core/KThdComp.h"
#include "net/SourceRequest.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmaru {

class BroadcastSession;

// What a title update sends: the title and the general page's server values, taken on the main
// thread when the update is asked for.
struct TitleUpdate {
    QString title;
    SessionFields fields;
};

// SendMeta: one title update at a time on a worker ("KThdComp1"). An update asked for while one is
// under way is dropped, as is one while the broadcast is not on air or goes to the offline mode's
// server. The server's answer is never looked at; failures are silent and the next title change
// tries again.
class TitleSender : public QObject {
    Q_OBJECT

public:
    using Inputs = std::function<TitleUpdate()>;

    TitleSender(const BroadcastSession& session, Inputs inputs, QObject* parent = nullptr);

    void SendMeta();
    bool running() const { return FUpdateWorker.Running(); }

Q_SIGNALS:
    // The worker has ended and a new update may start (tests wait for it).
    void sent();

private:
    const BroadcastSession& FSession;
    Inputs FInputs;
    // Last: destroying it cancels an update under way (rather than holding the program's exit) and
    // waits for its worker.
    TKThdComp FUpdateWorker{QStringLiteral("title update")};
};

} // namespace velmaru
