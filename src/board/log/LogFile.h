#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmaru::board {

// How a log file is written. Logs are CP932 (the program's file encoding, which older logs use);
// a file loaded with a byte-order mark keeps its marked encoding for later saves.
enum class LogEncoding { Cp932, Utf8WithMark, Utf16LeWithMark, Utf16BeWithMark };

struct LoadedLog {
    QStringList lines;
    LogEncoding encoding = LogEncoding::Cp932;
};

// One line per log line, lines split at CR LF, CR or LF.
LoadedLog decodeLogFile(const QByteArray& bytes);
// The file decoded so. Nothing when the file cannot be read.
std::optional<LoadedLog> loadLogFile(const QString& path);
// Every line ended by CR LF. False when the file cannot be written whole.
bool saveLogFile(const QString& path, const QStringList& lines, LogEncoding encoding);
// The log as its file holds it: every line ended by CR LF.
QString logText(const QStringList& lines);
bool saveLogText(const QString& path, const QString& text, LogEncoding encoding);

// "YYYY_MM_DD hh_mm_ss.log" for the given local time.
QString automaticLogFileName(const QDateTime& localTime);

// The file automatic saves go to: named when first needed and kept as long as that file exists; a
// log loaded by the DJ becomes it.
class AutomaticLogFile {
public:
    explicit AutomaticLogFile(QString folder);

    QString path(const QDateTime& localNow);
    void adopt(const QString& path);

private:
    QString folder_;
    QString current_;
    // Whether current_ has been seen on disk: a name just chosen is kept while its first write is
    // still on its way, and given up only once its file, written before, has gone.
    bool seen_ = false;
};

} // namespace velmaru::board
