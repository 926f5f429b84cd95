// Now-playing notices come from any program of the user's: the bytes are a UTF-16 text of any shape.
#include "services/titles/NowPlayingNotice.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data),
                                            static_cast<qsizetype>(size / sizeof(char16_t)));
    if (const auto track = velmaru::parseNowPlayingNotice(text)) {
        // A track is made of whole fields: neither may hold a separator or run past the notice.
        if (track->name.contains(QStringLiteral("\\0")) || track->artist.contains(QStringLiteral("\\0")) ||
            track->name.size() + track->artist.size() > text.size())
            std::abort();
    }
    return 0;
}
