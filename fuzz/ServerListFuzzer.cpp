// The directory's server list as any server could send it.
#include "core/TextCodec.h"
#include "services/listeners/ServerList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmaru;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<TJamObject> entries = parseServerList(cp932::decode(body), CancelToken());
    // More entries than the bound, or a host longer than a host name, is a finding.
    if (entries.size() > 1000)
        std::abort();
    for (const TJamObject& entry : entries) {
        if (entry.Server.size() > 253)
            std::abort();
        (void)jamBar(entry.Jam);
    }
    (void)wizardServerChoices(entries);
    return 0;
}
