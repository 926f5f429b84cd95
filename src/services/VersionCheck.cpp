/*
 * Decides from the maker's version file, read as CP932 key=value text, whether a newer program
 * exists, and builds the notice and the URLs around it; newerVersion compares Version as a number
 * with the running version and carries the file's MSG text along.
 */
#include "services/VersionCheck.h"

#include "core/MessageCatalogue.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "services/HttpGet.h"

namespace velmaru {
namespace {

// Text that does not parse in the locale counts as 0, so a Version of "abc" against "1.31" gives 0
// <= 1.31 and no newer version.
double readNumber(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

} // namespace

std::optional<NewVersion> newerVersion(const QByteArray& versionFile, const QString& running,
                                       const QLocale& locale) {
    const MessageCatalogue file = MessageCatalogue::fromText(cp932::decode(versionFile));
    const QString version = file.lookup(u"Version");
    if (version.isEmpty() || readNumber(version, locale) <= readNumber(running, locale))
        return std::nullopt;
    QString text = file.lookup(u"MSG");
    // A literal backslash-n in the file becomes a CRLF line break.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return NewVersion{version, text};
}

QString newVersionNotice(const NewVersion& newer) {
    return message(u"MSG_NEWSOFT") + QStringLiteral("\r\n") + message(u"MSG_VERSION") + newer.version +
           QStringLiteral("\r\n\r\n") + newer.message + QStringLiteral("\r\n\r\n") +
           message(u"MSG_VERSIONNEXT");
}

QByteArray versionFileUrl() {
    return serviceUrl(ServiceConfig::current().MakerWebHost, "/inform/velmaru.ver");
}

QString downloadPageUrl() {
    return QString::fromUtf8(serviceUrl(ServiceConfig::current().MakerWebHost, "/?software.php#velmaru"));
}

} // namespace velmaru
