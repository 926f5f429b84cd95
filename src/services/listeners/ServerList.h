#pragma once

#include "core/CancelToken.h"

#include <QList>
#include <QString>
#include <QStringView>

// The directory service's server list ("/stats/server.dat"): a header up to the first empty line,
// then one TAB-separated line per streaming server with its load.
namespace velmaru {

struct TJamObject {
    QString Server;
    int Port = 0;
    int Jam = 0; // congestion in percent; 0 marks a server not to be used
    int Programs = 0;
    int Listeners = 0;
    int Transfer = 0;

    bool operator==(const TJamObject&) const = default;
};

// The entries in file order. Lines with fewer than 5 fields are skipped, and so are lines whose host
// is longer than any host name can be (253 characters); numbers that are not integers read as 0.
// The directory runs a handful of servers: the first 1,000 entries are kept and the rest of the text
// is not read, so a hostile list never fills the window's list with millions of rows. Nothing when
// `cancel` is cancelled.
QList<TJamObject> parseServerList(QStringView text, const CancelToken& cancel);

// "|" for every 5 percent of congestion (20 at 100); outside 0 ... 100 the bar stops at its ends.
QString jamBar(int jam);

// The setup wizard's offer: usable servers only, shown as "host:port [Jam:n]", least congested first,
// and that first one selected (-1 when there is none).
struct ServerChoice {
    QString text;
    TJamObject entry;
};
struct ServerChoices {
    QList<ServerChoice> items;
    int selected = -1;
};
ServerChoices wizardServerChoices(const QList<TJamObject>& entries);

} // namespace velmaru
