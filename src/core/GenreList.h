#pragma once

#include <QString>
#include <QStringList>

namespace velmaru {

// "Genre.ini": one genre name a line, no sections. A byte-order mark picks UTF-8 or UTF-16, otherwise
// the file is CP932. Every line counts, empty ones included, in file order; a final line break adds
// no line. A missing file gives no genres.
QStringList readGenreList(const QString& path);

} // namespace velmaru
