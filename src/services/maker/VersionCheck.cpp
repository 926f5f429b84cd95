#include "services/maker/VersionCheck.h"

#include "core/MessageCatalogue.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "services/HttpGet.h"

#include <algorithm>

namespace velmaru {
namespace {

// A version file's message is a few lines and its version a short number; a notice made of more
// would grow taller or wider than the screen and hide its own buttons. The message box wraps at
// about 36 Japanese characters: 600 of them and the notice's own lines stay near 500 pixels, within
// a 768-pixel laptop screen.
constexpr qsizetype kMaxMessageLines = 20;
constexpr qsizetype kMaxMessageCharacters = 600;
constexpr qsizetype kMaxVersionCharacters = 20;
constexpr QChar kCutMark(0x2026); // "…"

// The first `maxCharacters` characters of the first `maxLines` lines (CR LF separated) of `text`,
// followed by the cut mark when anything was cut.
QString cutToFit(const QString& text, qsizetype maxLines, qsizetype maxCharacters) {
    const QString lineBreak = QStringLiteral("\r\n");
    qsizetype keep = text.size();
    qsizetype lineStart = 0;
    for (qsizetype line = 1;; ++line) {
        const qsizetype lineEnd = text.indexOf(lineBreak, lineStart);
        if (lineEnd < 0)
            break;
        if (line == maxLines) {
            keep = lineEnd;
            break;
        }
        lineStart = lineEnd + lineBreak.size();
    }
    keep = std::min(keep, maxCharacters);
    if (keep == text.size())
        return text;
    return text.left(keep) + kCutMark;
}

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
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return NewVersion{cutToFit(version, 1, kMaxVersionCharacters),
                      cutToFit(text, kMaxMessageLines, kMaxMessageCharacters)};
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
