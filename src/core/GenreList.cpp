#include "core/GenreList.h"

#include "core/ListFiles.h"

namespace velmaru {

QStringList readGenreList(const QString& path) {
    return readMarkedTextLines(path);
}

} // namespace velmaru
