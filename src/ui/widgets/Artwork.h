#pragma once

#include <QIcon>
#include <QPixmap>

// Pictures the program draws itself, so it ships no image files. Everything is created on each call:
// pixmaps must not outlive the QApplication, so nothing is cached in statics.
namespace velmaru::artwork {

// Round tray icons: grey while idle, red while on air.
QIcon trayIdle();
QIcon trayOnAir();

// 32x32 icons of the nine setting pages (1 settings ... 9 tools); any other index gives an empty icon.
QIcon pageIcon(int index);

// About 96x32: a studio lamp reading "ON AIR" (lit) or "OFF AIR" (dark).
QPixmap onAirPicture(bool onAir);

// About 400x120: the title art with the program's name.
QPixmap splashPicture();

} // namespace velmaru::artwork
