#include "board/pages/BoardPage.h"

#include "board/log/LogLine.h"
#include "board/pages/PageParts.h"

#include <algorithm>

namespace velmaru::board {
namespace {

// Also the span a numeric query adds: from c the window ends at c + 100, which is 101 lines when
// the log is long enough.
constexpr qint64 kPostsPerPage = 100;

QString headOf(const PageTemplates& templates, const QStringList& headerFields, qsizetype lineCount,
               Viewer viewer) {
    // The title is the header's second field, and the post count leaves out the header line
    // itself.
    return pageHead(templates.head, headerFields.value(1), static_cast<int>(lineCount - 1), viewer,
                    templates.base);
}

QString formAndFooter(const PageTemplates& templates, const FormPrefill& prefill, Viewer viewer) {
    return postForm(templates.form, prefill.name, prefill.mail, viewer) + templates.foot;
}

} // namespace

PageTemplates pageTemplates(TemplateCache& templates) {
    return {templates.text(Section::Head), templates.text(Section::Each), templates.text(Section::Form),
            templates.text(Section::Foot), templates.base()};
}

PostWindow postWindow(const QByteArray& rawQuery, qsizetype lineCount) {
    bool isNumber = false;
    const qint64 c = rawQuery.toInt(&isNumber);
    if (!isNumber || c >= 0) {
        const qint64 from = isNumber ? c : 0;
        return {from, std::min<qint64>(lineCount - 1, from + kPostsPerPage)};
    }
    // Example with 200 lines and "?-50": first is max(149, 0) + 1 = 150 and last is 199, the
    // latest 50. A count past the log, such as -500, clamps first to 1.
    return {std::max<qint64>(lineCount + c - 1, 0) + 1, lineCount - 1};
}

QString listenerPage(const PageTemplates& templates, const QStringList& lines, const QByteArray& rawQuery,
                     bool showId, const FormPrefill& prefill) {
    const PostWindow window = postWindow(rawQuery, lines.size());
    QString page;
    // With an empty log, last is -1 and only the form and footer are written. A window past the
    // log's end still writes the head.
    for (qint64 index = 0; index <= window.last; ++index) {
        const QStringList fields = splitLogLine(lines[index]);
        if (fields.size() < kShownFieldCount)
            continue;
        if (index == 0)
            page += headOf(templates, fields, lines.size(), Viewer::Listener);
        else if (index >= window.first)
            page += postBlock(templates.each, fields, Viewer::Listener, showId);
    }
    return page + formAndFooter(templates, prefill, Viewer::Listener);
}

QString ownerPageFrame(const PageTemplates& templates, const QStringList& lines, const FormPrefill& prefill) {
    QString head;
    if (!lines.isEmpty()) {
        const QStringList fields = splitLogLine(lines.first());
        if (fields.size() >= kShownFieldCount)
            head = headOf(templates, fields, lines.size(), Viewer::Owner);
    }
    // The posts' place is there even before the header line, so that posts appended later have one.
    return head + QStringLiteral("<div id=\"eaches\"></div>") +
           formAndFooter(templates, prefill, Viewer::Owner);
}

QStringList ownerPostBlocks(const PageTemplates& templates, const QStringList& lines, bool showId) {
    QStringList blocks;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QString block = ownerPostBlock(templates, lines[index], showId);
        if (!block.isEmpty())
            blocks.append(block);
    }
    return blocks;
}

QString ownerPostBlock(const PageTemplates& templates, const QString& line, bool showId) {
    const QStringList fields = splitLogLine(line);
    if (fields.size() < kShownFieldCount)
        return QString();
    return postBlock(templates.each, fields, Viewer::Owner, showId);
}

} // namespace velmaru::board
