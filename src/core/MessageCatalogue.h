#pragma once

#include <QString>
#include <QStringList>

namespace velmaru {

// Every sentence shown to the user comes from "Messages.ini" (CP932, one KEY=text a line); the code
// knows only the keys. Look-up ignores letter case, the first matching line wins, nothing is trimmed
// and escapes are not expanded. A missing file or key gives the empty text.
class MessageCatalogue {
public:
    MessageCatalogue() = default;

    // Replaces the catalogue with the file's lines; a missing or unreadable file leaves it empty.
    void load(const QString& path);
    // The same rules over text from elsewhere (a file fetched from the maker's server).
    static MessageCatalogue fromText(const QString& text);
    QString lookup(QStringView key) const;

    // The process-wide catalogue the windows use; empty until one is installed.
    static const MessageCatalogue& instance();
    static void install(const MessageCatalogue* catalogue);

private:
    QStringList FLines;
};

// Shorthand for MessageCatalogue::instance().lookup(key).
QString message(QStringView key);

} // namespace velmaru
