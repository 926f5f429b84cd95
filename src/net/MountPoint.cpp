#include "net/MountPoint.h"

#include "net/SourceRequest.h"

using namespace Qt::StringLiterals;

namespace velmaru {

QString GetMountPoint(const QStringList& candidates, QRandomGenerator& rng, const QDateTime& now) {
    if (candidates.isEmpty())
        return {};
    const QString& word =
        candidates.at(static_cast<qsizetype>(rng.bounded(static_cast<quint32>(candidates.size()))));
    // The local wall clock read as if it were UTC, as a count of seconds.
    const qint64 localSeconds = now.toSecsSinceEpoch() + now.offsetFromUtc();
    const qint64 stamp = ((localSeconds % 10000) + 10000) % 10000;
    const quint32 digit = rng.bounded(10U);
    return u'/' + word + QString::number(stamp) + QString::number(digit);
}

QString listenAddress(int serverType, const QString& serverText, int port, const QString& mount) {
    const QString origin = u"http://"_s + serverText + u':' + QString::asprintf("%.04d", port) + u'/';
    if (serverType == ServerTypeShoutcast)
        return origin;
    const QString mountName = mount.startsWith(u'/') ? mount.mid(1) : mount;
    return origin + mountName + u".m3u"_s;
}

} // namespace velmaru
