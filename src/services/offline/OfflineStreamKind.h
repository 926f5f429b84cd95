#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmaru {

// What the source connection announced, as the offline mode tells streams apart (`EncodeType`).
enum class OfflineStreamKind { Mp3 = 0, Ogg = 1, Aac = 2, Unknown = 3 };

// The value of the "content-type" line (its name in any letter case) of a request; empty without one.
QString contentTypeOf(const QList<QByteArray>& requestLines);
OfflineStreamKind streamKindOf(const QString& contentType);
// The extension a recording of the stream gets; ".dat" for a kind not known.
QString recordingExtension(OfflineStreamKind kind);

} // namespace velmaru
