#include "services/listeners/StatisticsList.h"

#include "core/TextCodec.h"
#include "services/listeners/DecimalText.h"

#include <zlib.h>

#include <array>

namespace velmaru {
namespace {

constexpr qsizetype kMaxInflated = 16 * 1024 * 1024;
// Also ends a line: the list is read as if every line end were this character, so one in the text
// itself has always split a line.
constexpr QChar kLineEndMark(0x1E);
constexpr qsizetype kMaxRecordLines = 1000;
// How often the walk looks at its cancel token.
constexpr qsizetype kLinesPerCancelCheck = 4096;

bool looksGzip(const QByteArray& body) {
    return body.size() >= 2 && quint8(body[0]) == 0x1F && quint8(body[1]) == 0x8B;
}

// A zlib header: deflate with a window of at most 32 KiB and a check value that divides by 31.
bool looksZlib(const QByteArray& body) {
    if (body.size() < 2)
        return false;
    const unsigned cmf = quint8(body[0]);
    const unsigned flg = quint8(body[1]);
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
        if (out.size() + produced > kMaxInflated)
            status = Z_MEM_ERROR;
        else
            out.append(chunk.data(), produced);
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The length of the line end that starts at `at`: 2 for CR LF, 1 for LF or the mark, 0 for none.
qsizetype lineEndLength(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c == QLatin1Char('\n') || c == kLineEndMark)
        return 1;
    return c == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n') ? 2 : 0;
}

// One line of the text: [start, end) without its line end; `next` is where the following line starts,
// equal to `end` when no line end follows (the text's last line).
struct Line {
    qsizetype start;
    qsizetype end;
    qsizetype next;

    bool last() const { return next == end; }
};

Line lineAt(QStringView text, qsizetype start) {
    for (qsizetype end = start; end < text.size(); ++end) {
        if (const qsizetype length = lineEndLength(text, end))
            return {start, end, end + length};
    }
    return {start, text.size(), text.size()};
}

// A "key=value" line split at its first "="; nothing for a line without one.
struct KeyValue {
    QStringView key;
    QStringView value;
};
std::optional<KeyValue> splitLine(QStringView line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return KeyValue{line.first(equals), line.sliced(equals + 1)};
}

// The lines of one record's text, which holds no empty line but may start with one.
QStringList recordLines(QStringView record) {
    QStringList lines;
    for (Line line = lineAt(record, 0);; line = lineAt(record, line.next)) {
        lines.append(record.sliced(line.start, line.end - line.start).toString());
        if (line.last() || lines.size() == kMaxRecordLines)
            return lines;
    }
}

// What tells a record's broadcast, gathered line by line as the walk passes: the first srv, prt and
// mnt among its first lines.
class RecordKeys {
public:
    void take(QStringView line) {
        if (++FLines > kMaxRecordLines)
            return;
        const std::optional<KeyValue> field = splitLine(line);
        if (!field)
            return;
        keepFirst(FServer, *field, kServerKey);
        keepFirst(FPort, *field, kPortKey);
        keepFirst(FMount, *field, kMountKey);
    }

    // A missing key reads as the empty text, as StatisticsRecord::value has it.
    bool matches(const BroadcastIdentity& broadcast) const {
        return FServer.value_or(QStringView()) == broadcast.server &&
               decimalOrZero(FPort.value_or(QStringView())) == broadcast.port &&
               FMount.value_or(QStringView()) == broadcast.mount;
    }

private:
    static constexpr QStringView kServerKey = u"srv";
    static constexpr QStringView kPortKey = u"prt";
    static constexpr QStringView kMountKey = u"mnt";

    static void keepFirst(std::optional<QStringView>& found, const KeyValue& field, QStringView key) {
        if (!found && field.key.compare(key, Qt::CaseInsensitive) == 0)
            found = field.value;
    }

    qsizetype FLines = 0;
    std::optional<QStringView> FServer;
    std::optional<QStringView> FPort;
    std::optional<QStringView> FMount;
};

} // namespace

QString StatisticsRecord::value(QStringView key) const {
    for (const QString& line : fields) {
        const std::optional<KeyValue> field = splitLine(line);
        if (field && field->key.compare(key, Qt::CaseInsensitive) == 0)
            return field->value.toString();
    }
    return {};
}

QByteArray inflateIfCompressed(const QByteArray& body) {
    if (!looksGzip(body) && !looksZlib(body))
        return body;
    return inflateWhole(body).value_or(body);
}

QString decodeStatisticsList(const QByteArray& body) {
    return cp932::decode(inflateIfCompressed(body));
}

std::optional<StatisticsRecord> findOwnRecord(QStringView text, const BroadcastIdentity& broadcast,
                                              const CancelToken& cancel) {
    qsizetype linesWalked = 0;
    for (qsizetype recordStart = 0;;) {
        RecordKeys keys;
        Line line = lineAt(text, recordStart);
        // The length of the line end that makes an empty line after `line`: the record's end.
        qsizetype emptyLineEnd = 0;
        for (;;) {
            if (linesWalked++ % kLinesPerCancelCheck == 0 && cancel.cancelled())
                return std::nullopt;
            keys.take(text.sliced(line.start, line.end - line.start));
            if (line.last())
                break;
            if (line.next < text.size() && (emptyLineEnd = lineEndLength(text, line.next)) > 0)
                break;
            line = lineAt(text, line.next);
        }
        if (keys.matches(broadcast))
            return StatisticsRecord{recordLines(text.sliced(recordStart, line.end - recordStart))};
        if (line.last())
            return std::nullopt;
        recordStart = line.next + emptyLineEnd;
    }
}

ListenerCounts ownRecordCounts(const StatisticsRecord& record) {
    static constexpr std::pair<int, QStringView> keys[] = {{ListenerCount::Listeners, u"CLN"},
                                                           {ListenerCount::TotalListeners, u"CLNS"},
                                                           {ListenerCount::MaxListeners, u"MAX"}};
    ListenerCounts counts;
    for (const auto& [kind, key] : keys) {
        const std::optional<int> value = decimalInteger(record.value(key));
        if (!value)
            break;
        counts.append({kind, *value});
    }
    return counts;
}

} // namespace velmaru
