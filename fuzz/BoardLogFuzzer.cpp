// A log file the DJ loads may be any bytes: it is decoded and every line split into fields.
#include "board/log/LogFile.h"
#include "board/log/LogLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmaru::board;
    const LoadedLog log =
        decodeLogFile(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& line : log.lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
        const QStringList fields = splitLogLine(line);
        if (fields.isEmpty())
            std::abort();
        // The fields are the line: joined again they give it back, less a final tab.
        const QString joined = fields.join(QLatin1Char('\t'));
        if (joined != line && joined + QLatin1Char('\t') != line)
            std::abort();
    }
    return 0;
}
