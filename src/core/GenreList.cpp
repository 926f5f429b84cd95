#include "core/GenreList.h"

#include "core/ListFiles.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace velmaru {
namespace {

QString decodeText(const QByteArray& bytes) {
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes)) {
        // The decoder skips the mark itself.
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    return cp932::decode(bytes);
}

} // namespace

QStringList readGenreList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitListLines(decodeText(file.readAll()));
}

} // namespace velmaru
