#pragma once

#include "services/ListenerCount.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

QList<StatisticsRecord> parseStatisticsList(const QString& text);

// The first record whose srv equals the server, whose prt read as an integer (0 when it is none)
// equals the port, and whose mnt equals the mount, all exactly; -1 when none does.
qsizetype findOwnRecord(const QList<StatisticsRecord>& records, const BroadcastIdentity& broadcast);

// CLN, CLNS and MAX of the own record as listener, total and maximum counts, in that order; the first
// value that is not an integer ends the list.
ListenerCounts ownRecordCounts(const StatisticsRecord& record);

} // namespace velmaru
