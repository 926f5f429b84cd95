#include "core/GenreList.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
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
    const QString text = decodeText(file.readAll());
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace velmaru
