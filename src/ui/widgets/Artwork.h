#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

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

// About 88x32: a rounded label with an encoder project's name ("LAME", "Vorbis", "Opus", "fdk-aac",
// "FFmpeg"), in a colour of its own, in place of the project's logo.
QPixmap encoderBadge(const QString& name);

// The style's icon `which` at the size `button` shows icons, alone: the style's own icon keeps every
// size it has, up to 128 pixels, loaded for as long as it lives.
QIcon standardIconAtSize(const QAbstractButton& button, QStyle::StandardPixmap which);

} // namespace velmaru::artwork
