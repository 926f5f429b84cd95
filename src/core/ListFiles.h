#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmaru {

// One entry of "Servers.ini": the text shown in the server box and the port it carries.
struct TServerAndPort {
    QString Server;
    int Port = 0;

    bool operator==(const TServerAndPort&) const = default;
};

// "host:port": the first piece is the text, the second the decimal port (0 when not a number),
// further pieces are ignored. A line without ":" is taken whole as the text with port 0.
TServerAndPort parseServerLine(const QString& line);

// Splits text at CR, LF or CR LF as a text list would: a final line break adds no empty line.
QStringList splitListLines(const QString& text);

// Reads a CP932 list file a line each, as a text list would: a final line break does not add an
// empty line. A missing file gives an empty list.
QStringList readListFile(const QString& path);

// Text whose byte-order mark picks UTF-8 or UTF-16 (the mark itself dropped); without one, CP932.
QString decodeMarkedText(const QByteArray& bytes);
// A file read so, a line each, as a text list would. A missing file gives an empty list.
QStringList readMarkedTextLines(const QString& path);

// "Servers.ini": blank lines are skipped; "MountDictionary.ini": every line is a candidate.
QList<TServerAndPort> loadServerList(const QString& path);

} // namespace velmaru
