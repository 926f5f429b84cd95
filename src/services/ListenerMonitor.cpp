/*
 * Polls a broadcast's listener counts on a worker thread and hands each result back to the owner
 * through resultHandedOver. tick starts a poll while on air, but not while one is still running.
 * The worker fetches either the SHOUTcast status page or the directory's statistics list, passes
 * every count through handOver, and ends with PollEnd. The directory record's fields are shared
 * under FTonraTextMutex. FClosing both stops hand-overs and cancels a running request.
 */
#include "services/ListenerMonitor.h"

#include "core/ServiceConfig.h"
#include "services/DirectoryRequests.h"
#include "services/HttpGet.h"
#include "services/ListenerCount.h"
#include "services/ShoutcastStats.h"
#include "services/StatisticsList.h"

namespace velmaru {

TListenerMonitor::TListenerMonitor(SessionView view, QObject* parent)
    : QObject(parent), FSessionView(std::move(view)) {
    // Values that handOver passes to Synchronize arrive here; the last argument is not used.
    KThdComp1.setOnSynchronize([this](TKThdComp&, quintptr kind, qintptr value, qintptr&) {
        KThdComp1Synchronize(static_cast<int>(kind), static_cast<int>(value));
    });
}

TListenerMonitor::~TListenerMonitor() {
    // Stops further hand-overs and, through the requests' cancel token, makes a running httpGet
    // return.
    FClosing = true;
}

bool TListenerMonitor::tick() {
    const MonitorSessionView session = this->session();
    // Off air the tick count restarts from zero and no poll starts.
    if (!session.onAir) {
        FCount = 0;
        return false;
    }
    ++FCount;
    // A poll still running is left to finish: the tick is counted but starts nothing new.
    if (KThdComp1.Running())
        return true;
    // Everything the worker needs is read here, on the main thread.
    PollTarget target{session, statisticsListUrl()};
    FPollServer = session.fields.DServer;
    // The target is copied into the closure, so the worker never reads session state that the main
    // thread may change meanwhile.
    KThdComp1.setOnExecute([this, target](TKThdComp&) { KThdComp1Execute(target); });
    KThdComp1.Start();
    return true;
}

void TListenerMonitor::forgetPageAddress() {
    // Clearing the flag lets the next Listed 1 set the page address again; the signal fires only
    // when an address was held.
    FTwFlag = false;
    if (FDirectoryPageAddress.isEmpty())
        return;
    FDirectoryPageAddress.clear();
    Q_EMIT directoryPageAddressChanged(FDirectoryPageAddress);
}

QStringList TListenerMonitor::TonraText() const {
    const std::lock_guard lock(FTonraTextMutex);
    return FTonraText;
}

void TListenerMonitor::KThdComp1Execute(const PollTarget& target) {
    // A test session polls nothing and hands over nothing, not even PollEnd.
    if (target.session.offlineTest)
        return;
    if (target.session.fields.DType == ServerTypeIcecast)
        pollDirectory(target);
    else
        pollShoutcast(target);
    handOver(ListenerCount::PollEnd, 0);
}

void TListenerMonitor::pollShoutcast(const PollTarget& target) {
    HttpGetRequest request;
    request.url = shoutcastStatusUrl(target.session.fields);
    request.cancel = &FClosing;
    // A failed request reads as an empty page: the counts drop to 0.
    const HttpGetReply reply = httpGet(request);
    for (const ListenerCount& count : shoutcastCounts(reply.ok ? reply.body : QByteArray()))
        handOver(count.kind, count.value);
}

void TListenerMonitor::pollDirectory(const PollTarget& target) {
    HttpGetRequest request;
    request.url = target.statisticsUrl;
    request.acceptCompressed = true;
    request.cancel = &FClosing;
    const HttpGetReply reply = httpGet(request);
    const QList<StatisticsRecord> records =
        reply.ok ? parseStatisticsList(decodeStatisticsList(reply.body)) : QList<StatisticsRecord>();

    handOver(ListenerCount::Listed, 0);
    const SessionFields& fields = target.session.fields;
    const qsizetype own = findOwnRecord(records, {fields.DServer, fields.DPort, fields.DMount});
    if (own < 0)
        return;
    {
        // FTonraText is stored before Listed 1 is handed over, so KThdComp1Synchronize reads this
        // record's fields.
        const std::lock_guard lock(FTonraTextMutex);
        FTonraText = records[own].fields;
    }
    handOver(ListenerCount::Listed, 1);
    for (const ListenerCount& count : ownRecordCounts(records[own]))
        handOver(count.kind, count.value);
}

void TListenerMonitor::handOver(int kind, int value) {
    if (!FClosing)
        KThdComp1.Synchronize(static_cast<quintptr>(kind), value);
}

void TListenerMonitor::KThdComp1Synchronize(int kind, int value) {
    // Only the first Listed 1 after forgetPageAddress is looked at: FTwFlag is set whether or not
    // the server is on the directory's domain.
    if (kind == ListenerCount::Listed && value == 1 && !FTwFlag) {
        // Only the directory's own servers have a page there.
        if (FPollServer.contains(ServiceConfig::current().DirectoryDomain)) {
            FDirectoryPageAddress = StatisticsRecord{TonraText()}.value(u"SURL");
            Q_EMIT directoryPageAddressChanged(FDirectoryPageAddress);
        }
        FTwFlag = true;
    }
    Q_EMIT resultHandedOver(kind, value);
}

} // namespace velmaru
