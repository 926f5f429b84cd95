#include "encoding/OggHeaderCapture.h"

#include <QtEndian>

namespace velmaru {

void OggHeaderCapture::feed(const char* data, qsizetype size) {
    if (complete())
        return;
    FPending.append(data, size);
    // An Ogg page: "OggS", version, flags, granule position (8 bytes at 6), ..., the segment count at
    // 26 and the segment table, then the body.
    while (FPending.size() >= 27) {
        if (!FPending.startsWith("OggS")) {
            FComplete.store(true, std::memory_order_release); // not an Ogg stream: nothing to keep
            return;
        }
        const int segments = static_cast<unsigned char>(FPending.at(26));
        if (FPending.size() < 27 + segments)
            return;
        qsizetype body = 0;
        for (int i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(FPending.at(27 + i));
        const qsizetype pageSize = 27 + segments + body;
        if (FPending.size() < pageSize)
            return;
        const quint64 granule = qFromLittleEndian<quint64>(FPending.constData() + 6);
        if (granule != 0 || FHeaders.size() + pageSize > kLimit) {
            FPending.clear();
            FComplete.store(true, std::memory_order_release);
            return;
        }
        FHeaders.append(FPending.left(pageSize));
        FPending.remove(0, pageSize);
    }
}

} // namespace velmaru
