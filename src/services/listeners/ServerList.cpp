#include "services/listeners/ServerList.h"

#include "services/listeners/DecimalText.h"

#include <QStringList>
#include <QStringTokenizer>

#include <algorithm>
#include <array>
#include <optional>

namespace velmaru {
namespace {

constexpr qsizetype kFieldsNeeded = 5;
constexpr qsizetype kMaxEntries = 1000;
// The longest name DNS allows.
constexpr qsizetype kMaxHostLength = 253;
// How often the parse looks at its cancel token.
constexpr qsizetype kServerLinesPerCancelCheck = 4096;
constexpr int kFullJam = 100;
constexpr int kPercentPerBar = 5;

// The entry of one data line; nothing when it has fewer fields than an entry needs or a host longer
// than a host name can be. Fields past those are never split off, however many the line has.
std::optional<TJamObject> entryFromLine(QStringView line) {
    std::array<QStringView, kFieldsNeeded> fields;
    qsizetype found = 0;
    for (QStringView field : qTokenize(line, QLatin1Char('\t'))) {
        fields[found] = field;
        if (++found == kFieldsNeeded)
            break;
    }
    if (found < kFieldsNeeded)
        return std::nullopt;
    const QStringView address = fields[0];
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    const QStringView host = colon < 0 ? address : address.left(colon);
    if (host.size() > kMaxHostLength)
        return std::nullopt;
    TJamObject entry;
    entry.Server = host.toString();
    entry.Port = colon < 0 ? 0 : decimalOrZero(address.sliced(colon + 1));
    entry.Jam = decimalOrZero(fields[1]);
    entry.Programs = decimalOrZero(fields[2]);
    entry.Listeners = decimalOrZero(fields[3]);
    entry.Transfer = decimalOrZero(fields[4]);
    return entry;
}

} // namespace

QList<TJamObject> parseServerList(QStringView text, const CancelToken& cancel) {
    QList<TJamObject> entries;
    bool headerSeen = false;
    qsizetype linesRead = 0;
    for (QStringView line : qTokenize(text, QLatin1Char('\n'))) {
        if (linesRead++ % kServerLinesPerCancelCheck == 0 && cancel.cancelled())
            return {};
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!headerSeen) {
            headerSeen = line.isEmpty();
            continue;
        }
        if (const std::optional<TJamObject> entry = entryFromLine(line)) {
            entries.append(*entry);
            if (entries.size() == kMaxEntries)
                break;
        }
    }
    return entries;
}

QString jamBar(int jam) {
    return QString(std::clamp(jam, 0, kFullJam) / kPercentPerBar, QLatin1Char('|'));
}

ServerChoices wizardServerChoices(const QList<TJamObject>& entries) {
    ServerChoices choices;
    for (const TJamObject& entry : entries) {
        if (entry.Jam != 0)
            // One pass, so a "%2" in a host name stays text.
            choices.items.append(
                {QStringLiteral("%1:%2 [Jam:%3]")
                     .arg(entry.Server, QString::number(entry.Port), QString::number(entry.Jam)),
                 entry});
    }
    std::stable_sort(choices.items.begin(), choices.items.end(),
                     [](const ServerChoice& a, const ServerChoice& b) { return a.entry.Jam < b.entry.Jam; });
    if (!choices.items.isEmpty())
        choices.selected = 0;
    return choices;
}

} // namespace velmaru
