// A SHOUTcast server's status page as any server could send it.
#include "services/listeners/ShoutcastStats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)velmaru::shoutcastCounts(xml);
    return 0;
}
