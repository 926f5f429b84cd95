/*
 * Parses the tab-separated server list into TJamObject entries and turns them into the wizard's
 * choices and jam bars.
 */
#include "services/ServerList.h"

#include "services/DecimalText.h"

#include <QStringList>

#include <algorithm>

namespace velmaru {
namespace {

constexpr qsizetype kFieldsNeeded = 5;
constexpr int kFullJam = 100;
constexpr int kPercentPerBar = 5;

TJamObject entryFromFields(const QStringList& fields) {
    TJamObject entry;
    const QString& address = fields[0];
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    // "host:8000" gives Server host and Port 8000; an address with no colon keeps port 0. Only the
    // first colon splits.
    entry.Server = colon < 0 ? address : address.left(colon);
    entry.Port = colon < 0 ? 0 : decimalOrZero(QStringView(address).mid(colon + 1));
    entry.Jam = decimalOrZero(fields[1]);
    entry.Programs = decimalOrZero(fields[2]);
    entry.Listeners = decimalOrZero(fields[3]);
    entry.Transfer = decimalOrZero(fields[4]);
    return entry;
}

} // namespace

QList<TJamObject> parseServerList(const QString& text) {
    QList<TJamObject> entries;
    bool headerSeen = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!headerSeen) {
            // Every line up to and including the first empty line is header and is skipped.
            headerSeen = line.isEmpty();
            continue;
        }
        const QStringList fields = line.toString().split(QLatin1Char('\t'));
        // Lines with fewer than five tab-separated fields are dropped; extra fields are ignored.
        if (fields.size() >= kFieldsNeeded)
            entries.append(entryFromFields(fields));
    }
    return entries;
}

QString jamBar(int jam) {
    // Twenty bars at most: jam 73 gives 14 bars, 150 is held at 100 and gives 20, and a negative
    // jam gives none.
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
    // Ascending by jam, so the first and selected choice has the lowest non-zero jam; the stable
    // sort keeps list order among equal jams.
    std::stable_sort(choices.items.begin(), choices.items.end(),
                     [](const ServerChoice& a, const ServerChoice& b) { return a.entry.Jam < b.entry.Jam; });
    if (!choices.items.isEmpty())
        choices.selected = 0;
    return choices;
}

} // namespace velmaru
