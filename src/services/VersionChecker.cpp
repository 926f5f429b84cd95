/*
 * Checks for a newer program on the KThdComp3 worker, which fetches the file and compares it; the
 * terminate handler then runs on the main thread and emits the newer version, or emits upToDate
 * only when the file was fetched and some start asked for that report.
 */
#include "services/VersionChecker.h"

#include "core/ServiceConfig.h"
#include "services/HttpGet.h"

namespace velmaru {

VersionChecker::VersionChecker(QObject* parent) : QObject(parent) {
    KThdComp3.setObjectName(QStringLiteral("KThdComp3"));
    KThdComp3.setOnExecute([this](TKThdComp&) {
        // Any failure of the download or the parse ends the check without a word.
        HttpGetRequest request;
        request.url = versionFileUrl();
        const HttpGetReply reply = httpGet(request);
        FFetched = reply.ok;
        FFound = reply.ok ? newerVersion(reply.body, QStringLiteral("1.31")) : std::nullopt;
    });
    KThdComp3.setOnTerminate([this](TKThdComp&) {
        const bool report = VerSameShow;
        VerSameShow = false;
        if (FFound)
            Q_EMIT newVersionFound(*FFound);
        else if (FFetched && report)
            Q_EMIT upToDate();
    });
}

void VersionChecker::start(bool reportUpToDate) {
    if (ServiceConfig::isPlaceholder(ServiceConfig::current().MakerWebHost))
        return;
    // The request to report persists while a check runs, so asking during a check is honoured when
    // that check ends; the check's end clears it.
    VerSameShow = VerSameShow || reportUpToDate;
    if (KThdComp3.Running())
        return;
    FFound.reset();
    FFetched = false;
    KThdComp3.Start();
}

} // namespace velmaru
