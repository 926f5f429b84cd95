/*
 * Turns a source request's lines into a stream kind, and a kind into a recording's file extension.
 * contentTypeOf finds the header, streamKindOf classifies it by substring, and recordingExtension
 * names the file.
 */
#include "services/offline/OfflineStreamKind.h"

namespace velmaru {

QString contentTypeOf(const QList<QByteArray>& requestLines) {
    for (const QByteArray& line : requestLines) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no colon or a leading one. The name is trimmed and
        // lowercased, so "Content-Type : audio/mpeg" matches, and the first such line wins.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-type")
            return QString::fromLatin1(line.mid(colon + 1).trimmed());
    }
    return {};
}

OfflineStreamKind streamKindOf(const QString& contentType) {
    // In this order, so a later match wins.
    const QString type = contentType.toLower();
    OfflineStreamKind kind = OfflineStreamKind::Unknown;
    // For example, "audio/aacp" gives Aac and "application/ogg" gives Ogg; a type holding both
    // "ogg" and "mpeg" ends as Mp3.
    if (type.contains(u"aac"))
        kind = OfflineStreamKind::Aac;
    if (type.contains(u"ogg"))
        kind = OfflineStreamKind::Ogg;
    if (type.contains(u"mpeg"))
        kind = OfflineStreamKind::Mp3;
    return kind;
}

QString recordingExtension(OfflineStreamKind kind) {
    switch (kind) {
    case OfflineStreamKind::Mp3:
        return QStringLiteral(".mp3");
    case OfflineStreamKind::Ogg:
        return QStringLiteral(".ogg");
    case OfflineStreamKind::Aac:
        return QStringLiteral(".aac");
    case OfflineStreamKind::Unknown:
        break;
    }
    // Unknown falls through the switch to here.
    return QStringLiteral(".dat");
}

} // namespace velmaru
