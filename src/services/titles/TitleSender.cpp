#include "services/titles/TitleSender.h"

#include "services/titles/TitleUpdateRequest.h"
#include "session/BroadcastSession.h"

namespace velmaru {

TitleSender::TitleSender(const BroadcastSession& session, Inputs inputs, QObject* parent)
    : QObject(parent), FSession(session), FInputs(std::move(inputs)) {
    KThdComp1.setOnTerminate([this](TKThdComp&) { Q_EMIT sent(); });
}

void TitleSender::SendMeta() {
    if (KThdComp1.Running() || !FSession.onAir() || FSession.offlineMode() || !FInputs)
        return;
    // Taken here, on the main thread; the worker has its own copy.
    KThdComp1.setOnExecute([update = FInputs()](TKThdComp& worker) {
        HttpGetRequest request = titleUpdateRequest(update.fields, update.title);
        request.cancel = worker.cancelToken();
        httpGet(request);
    });
    KThdComp1.Start();
}

} // namespace velmaru
