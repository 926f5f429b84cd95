#include "services/TitleSender.h"

#include "services/TitleUpdateRequest.h"
#include "session/BroadcastSession.h"

namespace velmaru {

TitleSender::TitleSender(const BroadcastSession& session, Inputs inputs, QObject* parent)
    : QObject(parent), FSession(session), FInputs(std::move(inputs)) {
    KThdComp1.setOnExecute([this](TKThdComp&) {
        HttpGetRequest request = titleUpdateRequest(FPending.fields, FPending.title);
        request.cancel = &FCancel;
        httpGet(request);
    });
    KThdComp1.setOnTerminate([this](TKThdComp&) { Q_EMIT sent(); });
}

TitleSender::~TitleSender() {
    // A request still under way gives up at once rather than holding the program's exit.
    FCancel = true;
}

void TitleSender::SendMeta() {
    if (KThdComp1.Running() || !FSession.onAir() || FSession.offlineTest() || !FInputs)
        return;
    FPending = FInputs();
    KThdComp1.Start();
}

} // namespace velmaru
