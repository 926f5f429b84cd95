#include "services/titles/NowPlayingNotice.h"

#include <QStringList>

namespace velmaru {

std::optional<NowPlaying> parseNowPlayingNotice(const QString& text) {
    constexpr qsizetype kFieldsNeeded = 7;
    // The notice is a zero-terminated string: a real NUL ends it.
    const QStringList fields = text.left(text.indexOf(QChar(0))).split(QStringLiteral("\\0"));
    if (fields.size() < kFieldsNeeded)
        return std::nullopt;
    return NowPlaying{fields.at(4), fields.at(5)};
}

} // namespace velmaru
