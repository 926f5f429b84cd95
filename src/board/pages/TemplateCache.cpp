/*
 * Caches a selected design's four section templates. selectDesign reads the design file's
 * name=value lines and clears every entry. templatePath finds a section's file name in those lines
 * and prefixes the design folder, and text loads that file on demand. Before any selectDesign
 * there is no base and no lines, so every section comes back empty.
 */
#include "board/pages/TemplateCache.h"

#include "board/pages/TemplateText.h"
#include "core/ListFiles.h"

#include <QFile>
#include <QFileInfo>

namespace velmaru::board {
namespace {

// Foot is returned after the switch so that every path through the function returns.
QString keyOf(Section section) {
    switch (section) {
    case Section::Head:
        return QStringLiteral("HEAD");
    case Section::Each:
        return QStringLiteral("EACH");
    case Section::Form:
        return QStringLiteral("FORM");
    case Section::Foot:
        break;
    }
    return QStringLiteral("FOOT");
}

QStringList readTemplateLines(const QString& path) {
    QFile file(path);
    // An unreadable file gives no lines, so the section stays empty and is read again at its next
    // use.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitListLines(decodeTemplateText(file.readAll()));
}

} // namespace

void TemplateCache::selectDesign(const QString& designPath) {
    base_ = QFileInfo(designPath).absolutePath() + QLatin1Char('/');
    designDefine_ = readTemplateLines(designPath);
    // Every entry goes back to empty and changed, so each section's next text call reloads from
    // the new design.
    for (Entry& entry : entries_)
        entry = Entry{};
}

QString TemplateCache::templatePath(Section section) const {
    // Keys are matched as a name=value list matches them: the first line whose name fits, any case.
    const QString prefix = keyOf(section) + QLatin1Char('=');
    for (const QString& line : designDefine_) {
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            // Designs made on Windows may name subfolders with backslashes.
            const QString name = line.mid(prefix.size()).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // Example: base "/d/x/" and the line "Each=parts\each.txt" give "/d/x/parts/each.txt".
            // "EACH=" with nothing after it gives no path.
            return name.isEmpty() ? QString() : base_ + name;
        }
    }
    return {};
}

QString TemplateCache::text(Section section) {
    // The enum's order (Head, Each, Form, Foot) is the index into entries_.
    Entry& entry = entries_[static_cast<size_t>(section)];
    // An empty text is read again on every call, even after an empty file loaded successfully.
    if (entry.text.isEmpty() || entry.changed) {
        const QString path = templatePath(section);
        // Without a path or file, changed stays true and the empty text is returned, so the next
        // call tries again.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            entry.text.clear();
            for (const QString& line : readTemplateLines(path))
                entry.text += line + QStringLiteral("\r\n");
            entry.changed = false;
        }
    }
    return entry.text;
}

} // namespace velmaru::board
