#include "core/ListFiles.h"

#include "core/TextCodec.h"

#include <QFile>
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
    // Walked by hand rather than split by a regular expression, which matches nothing in text that is
    // not valid UTF-16 (as a decoder may leave it) and would keep every line break.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, at - start));
        if (c == QLatin1Char('\r') && at + 1 < text.size() && text.at(at + 1) == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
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
