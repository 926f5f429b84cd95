#pragma once

#include <QString>

#include <optional>

namespace velmaru {

// What a media player says it is playing.
struct NowPlaying {
    QString name;
    QString artist;

    bool operator==(const NowPlaying&) const = default;
};

// A now-playing notice as media players send it: fields separated by the two characters "\0" (a
// backslash and a digit zero, not a NUL), empty fields counted. With 7 or more fields, field 4 is the
// name and field 5 the artist; anything shorter says nothing. A NUL character ends the notice.
std::optional<NowPlaying> parseNowPlayingNotice(const QString& text);

} // namespace velmaru
