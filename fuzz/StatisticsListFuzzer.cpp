// The directory's statistics list as any server could send it: plain, gzip or zlib.
#include "services/listeners/StatisticsList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Finds the record of `broadcast` and reads its counts; a record kept past its line bound, or longer
// than the text it came from, is a finding.
void lookFor(QStringView text, const velmaru::BroadcastIdentity& broadcast) {
    using namespace velmaru;
    const std::optional<StatisticsRecord> own = findOwnRecord(text, broadcast, CancelToken());
    if (!own)
        return;
    qsizetype characters = 0;
    for (const QString& line : own->fields)
        characters += line.size();
    if (own->fields.size() > 1000 || characters > text.size())
        std::abort();
    (void)ownRecordCounts(*own);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmaru;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = decodeStatisticsList(body);
    // A record without those keys is the empty identity's; the dictionary's keys reach the other.
    lookFor(text, {});
    lookFor(text, {QStringLiteral("a"), 1, QStringLiteral("/m")});
    return 0;
}
