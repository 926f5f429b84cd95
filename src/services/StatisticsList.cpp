/*
 * Decodes the directory's statistics list and finds one broadcast's record in it. A body is
 * inflated when it starts with a gzip or zlib header, decoded as CP932, then split into records of
 * key=value fields. findOwnRecord matches server, port and mount, and ownRecordCounts reads the
 * listener figures from that record.
 */
#include "services/StatisticsList.h"

#include "core/TextCodec.h"
#include "services/DecimalText.h"

#include <zlib.h>

#include <array>

namespace velmaru {
namespace {

constexpr qsizetype kMaxInflated = 16 * 1024 * 1024;
constexpr QChar kFieldSeparator(0x1E);

bool looksGzip(const QByteArray& body) {
    return body.size() >= 2 && quint8(body[0]) == 0x1F && quint8(body[1]) == 0x8B;
}

// A zlib header: deflate with a window of at most 32 KiB and a check value that divides by 31.
bool looksZlib(const QByteArray& body) {
    if (body.size() < 2)
        return false;
    const unsigned cmf = quint8(body[0]);
    const unsigned flg = quint8(body[1]);
    // The common header 0x78 0x9C passes: method 8, window 7, and 120*256+156 = 30876 = 31*996.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

// windowBits 15 + 32 lets zlib take either header. A cut-off stream ends in Z_BUF_ERROR.
std::optional<QByteArray> inflateWhole(const QByteArray& body) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    QByteArray out;
    std::array<char, 64 * 1024> chunk;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(chunk.size() - stream.avail_out);
        // Output over 16 MiB ends the loop as Z_MEM_ERROR, so the whole inflate fails rather than
        // keep a cut-off body.
        if (out.size() + produced > kMaxInflated)
            status = Z_MEM_ERROR;
        else
            out.append(chunk.data(), produced);
    }
    inflateEnd(&stream);
    // Only a stream that reached its end counts; any other status returns nothing.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

QString StatisticsRecord::value(QStringView key) const {
    for (const QString& field : fields) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        // Keys compare case-insensitively and whole, so CLN does not match a CLNS= field. The
        // first match wins, and its value runs from the first =.
        if (equals >= 0 && QStringView(field).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return field.mid(equals + 1);
    }
    return {};
}

QByteArray inflateIfCompressed(const QByteArray& body) {
    if (!looksGzip(body) && !looksZlib(body))
        return body;
    // A body that fails to inflate is kept as it came.
    return inflateWhole(body).value_or(body);
}

QString decodeStatisticsList(const QByteArray& body) {
    return cp932::decode(inflateIfCompressed(body));
}

QList<StatisticsRecord> parseStatisticsList(const QString& text) {
    // Every line end becomes a field separator; two in a row (an empty line) end a record.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QString(kFieldSeparator));
    normalised.replace(QLatin1Char('\n'), kFieldSeparator);
    // Example: "a=1\nb=2\n\nc=3" becomes a=1 SEP b=2 CRLF c=3, giving records [a=1, b=2] and
    // [c=3].
    normalised.replace(QString(2, kFieldSeparator), QStringLiteral("\r\n"));

    QList<StatisticsRecord> records;
    for (const QString& record : normalised.split(QStringLiteral("\r\n")))
        records.append({record.split(kFieldSeparator)});
    return records;
}

qsizetype findOwnRecord(const QList<StatisticsRecord>& records, const BroadcastIdentity& broadcast) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StatisticsRecord& record = records[i];
        if (record.value(u"srv") == broadcast.server &&
            decimalOrZero(record.value(u"prt")) == broadcast.port && record.value(u"mnt") == broadcast.mount)
            return i;
    }
    return -1;
}

ListenerCounts ownRecordCounts(const StatisticsRecord& record) {
    static constexpr std::pair<int, QStringView> keys[] = {{ListenerCount::Listeners, u"CLN"},
                                                           {ListenerCount::TotalListeners, u"CLNS"},
                                                           {ListenerCount::MaxListeners, u"MAX"}};
    ListenerCounts counts;
    for (const auto& [kind, key] : keys) {
        const std::optional<int> value = decimalInteger(record.value(key));
        // Counts stop at the first key with no number: without CLNS, MAX is not reported either.
        if (!value)
            break;
        counts.append({kind, *value});
    }
    return counts;
}

} // namespace velmaru
