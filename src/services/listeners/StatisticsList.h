#pragma once

#include "core/CancelToken.h"
#include "services/listeners/ListenerCount.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The directory service's statistics list ("/stats/list.v2.zdat"): one record of key=value lines per
// broadcast, records separated by an empty line, Shift-JIS text.
namespace velmaru {

struct StatisticsRecord {
    QStringList fields; // the record's lines as sent, "key=value"

    // The value of the first line whose key (the text before its first "=") matches ignoring case;
    // empty when there is none.
    QString value(QStringView key) const;
};

// Where the broadcast went, as its start fixed it.
struct BroadcastIdentity {
    QString server;
    int port = 0;
    QString mount;
};

// The ".zdat" list may itself be a gzip or zlib stream, with or without a Content-Encoding header
// that would have unpacked it already; the magic bytes tell. Anything else, or a stream that does not
// inflate whole (within 16 MiB), is returned as it came.
QByteArray inflateIfCompressed(const QByteArray& body);

// The body as text: inflated when it is compressed, then decoded from CP932.
QString decodeStatisticsList(const QByteArray& body);

// The broadcast's own record in the list's text: the first record whose srv equals the server, whose
// prt read as an integer (0 when it is none) equals the port, and whose mnt equals the mount, all
// exactly. Nothing when none does, or when `cancel` is cancelled.
//
// Lines end in CR LF, LF or the character 0x1E; an empty line ends a record. In a run of line ends
// each pair ends a record and one left over starts the next record with an empty line, so two empty
// lines between records leave an empty first line in the next one.
//
// The text is walked once and a record is dropped as soon as it is passed: a list of millions of
// empty records costs no more memory than its text. A record is read for its first 1,000 lines only
// (a real one has a dozen or two).
std::optional<StatisticsRecord> findOwnRecord(QStringView text, const BroadcastIdentity& broadcast,
                                              const CancelToken& cancel);

// CLN, CLNS and MAX of the own record as listener, total and maximum counts, in that order; the first
// value that is not an integer ends the list.
ListenerCounts ownRecordCounts(const StatisticsRecord& record);

} // namespace velmaru
