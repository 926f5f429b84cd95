#include "services/maker/VersionChecker.h"

#include "core/ServiceConfig.h"
#include "core/Version.h"
#include "services/HttpGet.h"

#include <memory>

namespace velmaru {
namespace {

// A version file is a few lines; anything larger is not one and is ignored whole.
constexpr qsizetype kMaxVersionFile = 64 * 1024;

// What one check found, shared by its worker and the window's thread: the worker writes it, the
// window's thread reads it once the worker has ended.
struct CheckOutcome {
    bool fetched = false;
    std::optional<NewVersion> found;
};

} // namespace

VersionChecker::VersionChecker(QObject* parent) : QObject(parent) {
    FCheckWorker.setObjectName(QStringLiteral("KThdComp3"));
}

void VersionChecker::start(bool reportUpToDate) {
    if (ServiceConfig::isPlaceholder(ServiceConfig::current().MakerWebHost))
        return;
    VerSameShow = VerSameShow || reportUpToDate;
    if (FCheckWorker.Running())
        return;
    const auto outcome = std::make_shared<CheckOutcome>();
    FCheckWorker.setOnExecute([outcome, url = versionFileUrl()](TKThdComp& worker) {
        // Any failure of the download or the parse ends the check without a word.
        HttpGetRequest request;
        request.url = url;
        request.maxBody = kMaxVersionFile;
        request.cancel = worker.cancelToken();
        const HttpGetReply reply = httpGet(request);
        outcome->fetched = reply.ok;
        outcome->found = reply.ok ? newerVersion(reply.body, QLatin1String(kProgramVersion)) : std::nullopt;
    });
    FCheckWorker.setOnTerminate([this, outcome](TKThdComp&) {
        const bool report = std::exchange(VerSameShow, false);
        if (outcome->found)
            Q_EMIT newVersionFound(*outcome->found);
        else if (outcome->fetched && report)
            Q_EMIT upToDate();
    });
    FCheckWorker.Start();
}

} // namespace velmaru
