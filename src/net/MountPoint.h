#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace velmaru {

// A made-up mount point: "/" + a word drawn from the candidates (every line counts, empty ones too)
// + the local wall-clock seconds since 1970 modulo 10000 + one random digit; the word is drawn
// before the digit. No candidates give an empty text, which the broadcast start refuses.
QString GetMountPoint(const QStringList& candidates, QRandomGenerator& rng, const QDateTime& now);

// The address listeners use, built from the fields as typed: the port has at least four digits
// (80 is "0080"), and an Icecast mount loses one leading "/" before ".m3u" is appended.
QString listenAddress(int serverType, const QString& serverText, int port, const QString& mount);

} // namespace velmaru
