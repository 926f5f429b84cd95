#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

namespace velmaru {

// What the maker's version file says when it announces a newer version than the one running, cut
// so that the notice always fits on the screen with its buttons: whatever is cut ends in "…".
struct NewVersion {
    QString version; // as written in the file, at most 20 characters
    QString message; // its "\n" turned into line breaks; at most 20 lines and 600 characters
};

// The version file: CP932 KEY=value lines (the catalogue's rules), "Version" and "MSG". Newer means
// "Version" read as a decimal number in `locale` is greater than `running` read the same way; an
// unreadable number counts as 0, so a comma locale never sees "1.32" as newer.
std::optional<NewVersion> newerVersion(const QByteArray& versionFile, const QString& running,
                                       const QLocale& locale = QLocale::system());

// The text of the notice: MSG_NEWSOFT, MSG_VERSION and the version, the file's message,
// MSG_VERSIONNEXT.
QString newVersionNotice(const NewVersion& newer);

// Where the version file and the download page are, on the maker's web server of the service
// configuration.
QByteArray versionFileUrl();
QString downloadPageUrl();

} // namespace velmaru
