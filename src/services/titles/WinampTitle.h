#pragma once

#include <QString>

namespace velmaru {

// The song in a Winamp main window's title: the text before the last " - Winamp", without the
// playlist number ("12. ") up to the first ". ". Empty when the title has no " - Winamp".
QString winampSongTitle(const QString& windowTitle);

} // namespace velmaru
