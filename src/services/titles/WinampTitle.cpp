/*
 * Cuts the song out of a Winamp window title, dropping the playlist number.
 */
#include "services/titles/WinampTitle.h"

namespace velmaru {

QString winampSongTitle(const QString& windowTitle) {
    const qsizetype suffix = windowTitle.lastIndexOf(QStringLiteral(" - Winamp"));
    if (suffix < 0)
        return {};
    const QString song = windowTitle.left(suffix);
    // "12. Song - Winamp" gives "Song".
    const qsizetype number = song.indexOf(QStringLiteral(". "));
    return number < 0 ? song : song.mid(number + 2);
}

} // namespace velmaru
