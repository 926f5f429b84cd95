/*
 * Polls listener counts on a TKThdComp worker and hands them to the main thread. tick() reads the
 * session on the main thread and gives the worker a closure holding a copy of it. The worker asks
 * the directory's statistics list for Icecast broadcasts and the SHOUTcast status page otherwise.
 * Each count goes through handOver() and Synchronize() to the synchronize handler, which calls
 * takeResult() on the main thread. takeResult() emits every result and takes the directory page
 * address at most once until FTwFlag is cleared.
 */
#include "services/listeners/ListenerMonitor.h"

#include "core/ServiceConfig.h"
#include "services/HttpGet.h"
#include "services/listeners/DirectoryRequests.h"
#include "services/listeners/ListenerCount.h"
#include "services/listeners/ShoutcastStats.h"
#include "services/listeners/StatisticsList.h"

#include <memory>
#include <optional>

namespace velmaru {

namespace {

// What a poll needs, read on the main thread when it starts.
struct PollTarget {
    MonitorSessionView session;
    QByteArray statisticsUrl;
};

// Once the worker is terminated, nothing more is handed over.
void handOver(TKThdComp& worker, int kind, int value) {
    if (!worker.Terminated())
        worker.Synchronize(static_cast<quintptr>(kind), value);
}

void pollShoutcast(TKThdComp& worker, const PollTarget& target) {
    HttpGetRequest request;
    request.url = shoutcastStatusUrl(target.session.fields);
    request.cancel = worker.cancelToken();
    // A failed request reads as an empty page: the counts drop to 0.
    const HttpGetReply reply = httpGet(request);
    // Each count comes from shoutcastCounts(); an empty page gives its zero counts.
    for (const ListenerCount& count : shoutcastCounts(reply.ok ? reply.body : QByteArray()))
        handOver(worker, count.kind, count.value);
}

// `ownRecord` is the poll's hand-over to the main thread: written here before "listed" is handed over,
// read there while the worker waits for the answer.
void pollDirectory(TKThdComp& worker, const PollTarget& target, QStringList& ownRecord) {
    HttpGetRequest request;
    request.url = target.statisticsUrl;
    request.acceptCompressed = true;
    request.cancel = worker.cancelToken();
    const HttpGetReply reply = httpGet(request);
    const SessionFields& fields = target.session.fields;
    const std::optional<StatisticsRecord> own =
        reply.ok ? findOwnRecord(decodeStatisticsList(reply.body),
                                 {fields.DServer, fields.DPort, fields.DMount}, worker.cancelToken())
                 : std::nullopt;

    // "Not listed" is sent first on every poll, then "listed" only when the own record was found.
    handOver(worker, ListenerCount::Listed, 0);
    if (!own)
        return;
    // Written before "listed" is handed over, so the handler finds the fields already in place.
    ownRecord = own->fields;
    handOver(worker, ListenerCount::Listed, 1);
    for (const ListenerCount& count : ownRecordCounts(*own))
        handOver(worker, count.kind, count.value);
}

} // namespace

TListenerMonitor::TListenerMonitor(SessionView view, QObject* parent)
    : QObject(parent), FSessionView(std::move(view)) {}

bool TListenerMonitor::tick() {
    const MonitorSessionView session = this->session();
    // Off air, the tick count restarts and no poll begins.
    if (!session.onAir) {
        FCount = 0;
        return false;
    }
    ++FCount;
    // A poll still running is counted as a tick but not started twice.
    if (FPollWorker.Running())
        return true;
    // Everything the worker needs is read here, on the main thread.
    const PollTarget target{session, statisticsListUrl()};
    // Kept on the main thread for takeResult()'s host test.
    FPollServer = session.fields.DServer;
    // Shared by the worker closure and the synchronize handler, and outlives this call.
    const auto ownRecord = std::make_shared<QStringList>();
    FPollWorker.setOnExecute([target, ownRecord](TKThdComp& worker) {
        // In offline mode the worker sends nothing at all, not even PollEnd.
        if (target.session.offlineMode)
            return;
        if (target.session.fields.DType == ServerTypeIcecast)
            pollDirectory(worker, target, *ownRecord);
        else
            pollShoutcast(worker, target);
        handOver(worker, ListenerCount::PollEnd, 0);
    });
    FPollWorker.setOnSynchronize([this, ownRecord](TKThdComp&, quintptr kind, qintptr value, qintptr&) {
        // The record's fields are copied only on the "listed" result.
        if (kind == ListenerCount::Listed && value == 1)
            FTonraText = *ownRecord;
        takeResult(static_cast<int>(kind), static_cast<int>(value));
    });
    FPollWorker.Start();
    return true;
}

void TListenerMonitor::forgetPageAddress() {
    // The flag is cleared even when no address was held; the signal goes out only when one was.
    FTwFlag = false;
    if (FDirectoryPageAddress.isEmpty())
        return;
    FDirectoryPageAddress.clear();
    Q_EMIT directoryPageAddressChanged(FDirectoryPageAddress);
}

QStringList TListenerMonitor::TonraText() const {
    return FTonraText;
}

void TListenerMonitor::takeResult(int kind, int value) {
    // The first "listed" result after the flag was cleared sets it again whether or not an address
    // is taken, so later polls do not retry.
    if (kind == ListenerCount::Listed && value == 1 && !FTwFlag) {
        // Only the directory's own servers have a page there.
        if (FPollServer.contains(ServiceConfig::current().DirectoryDomain)) {
            // The page address is the record's SURL field.
            FDirectoryPageAddress = StatisticsRecord{FTonraText}.value(u"SURL");
            Q_EMIT directoryPageAddressChanged(FDirectoryPageAddress);
        }
        FTwFlag = true;
    }
    Q_EMIT resultHandedOver(kind, value);
}

} // namespace velmaru
