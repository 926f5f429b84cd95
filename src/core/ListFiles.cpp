#include "core/ListFiles.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace velmaru {

TServerAndPort parseServerLine(const QString& line) {
    const QStringList pieces = line.split(QLatin1Char(':'));
    TServerAndPort entry;
    entry.Server = pieces.value(0);
    if (pieces.size() > 1) {
        bool ok = false;
        const int port = pieces.at(1).toInt(&ok, 10);
        entry.Port = ok ? port : 0;
    }
    return entry;
}

QStringList splitListLines(const QString& text) {
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList readListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitListLines(cp932::decode(file.readAll()));
}

QString decodeMarkedText(const QByteArray& bytes) {
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes)) {
        // The decoder skips the mark itself.
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);
    }
    return cp932::decode(bytes);
}

QStringList readMarkedTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitListLines(decodeMarkedText(file.readAll()));
}

QList<TServerAndPort> loadServerList(const QString& path) {
    QList<TServerAndPort> servers;
    for (const QString& line : readListFile(path)) {
        if (!line.trimmed().isEmpty())
            servers.append(parseServerLine(line));
    }
    return servers;
}

} // namespace velmaru
