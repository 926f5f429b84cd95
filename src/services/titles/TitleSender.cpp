/*
 * Sends the title on a worker, using the inputs taken at the time of the call; sent() is emitted
 * when the worker terminates.
 */
#include "services/titles/TitleSender.h"

#include "services/titles/TitleUpdateRequest.h"
#include "session/BroadcastSession.h"

namespace velmaru {

TitleSender::TitleSender(const BroadcastSession& session, Inputs inputs, QObject* parent)
    : QObject(parent), FSession(session), FInputs(std::move(inputs)) {
    FUpdateWorker.setOnTerminate([this](TKThdComp&) { Q_EMIT sent(); });
}

void TitleSender::SendMeta() {
    // Nothing is sent while an update is still running, while off air, in offline mode, or without
    // inputs.
    if (FUpdateWorker.Running() || !FSession.onAir() || FSession.offlineMode() || !FInputs)
        return;
    // Taken here, on the main thread; the worker has its own copy.
    FUpdateWorker.setOnExecute([update = FInputs()](TKThdComp& worker) {
        HttpGetRequest request = titleUpdateRequest(update.fields, update.title);
        request.cancel = worker.cancelToken();
        httpGet(request);
    });
    FUpdateWorker.Start();
}

} // namespace velmaru
