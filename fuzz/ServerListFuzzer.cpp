// The directory's server list as any server could send it.
#include "core/TextCodec.h"
#include "services/ServerList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmaru;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<TJamObject> entries = parseServerList(cp932::decode(body));
    for (const TJamObject& entry : entries)
        (void)jamBar(entry.Jam);
    (void)wizardServerChoices(entries);
    return 0;
}
