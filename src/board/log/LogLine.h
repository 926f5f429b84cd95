#pragma once

#include <QString>
#include <QStringList>

namespace velmaru::board {

// A board log line holds six tab-separated fields: number, name, mail, text, post time (seconds
// from 1970-01-01 00:00 local time) and poster ID. Line 0 is the header that carries the title; a
// deleted post keeps only its number and a tab.
QString headerLine(const QString& title);
QString deletedLine(int number);

// Cuts at every tab, keeping empty fields between tabs but dropping the one after a final tab, so a
// deleted line has one field.
QStringList splitLogLine(const QString& line);

// Lines with fewer fields than this are not shown.
inline constexpr qsizetype kShownFieldCount = 3;

} // namespace velmaru::board
