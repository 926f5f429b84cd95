// The directory's statistics list as any server could send it: plain, gzip or zlib.
#include "services/StatisticsList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmaru;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<StatisticsRecord> records = parseStatisticsList(decodeStatisticsList(body));
    if (records.isEmpty())
        return 0;
    // Look for the first record itself, so that the matching and the counts are reached.
    const StatisticsRecord& first = records.first();
    const BroadcastIdentity identity{first.value(u"srv"), first.value(u"prt").toInt(), first.value(u"mnt")};
    const qsizetype own = findOwnRecord(records, identity);
    if (own >= 0)
        (void)ownRecordCounts(records[own]);
    return 0;
}
