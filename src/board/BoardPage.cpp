/*
 * Builds the listener's and the owner's HTML from the log lines. Each line is split into fields:
 * index 0 becomes the head with the title and the post count, later lines become post blocks, and
 * the form and footer close the page. Lines with fewer than kShownFieldCount fields are skipped
 * wherever they stand. The listener page shows a window of posts chosen by the query, while the
 * owner page shows every post inside an "eaches" container.
 */
#include "board/BoardPage.h"

#include "board/LogLine.h"
#include "board/PageParts.h"

#include <algorithm>

namespace velmaru::board {
namespace {

constexpr qint64 kPostsPerPage = 100;

QString headOf(TemplateCache& templates, const QStringList& headerFields, qsizetype lineCount,
               Viewer viewer) {
    // lineCount - 1 is the number of posts, with the header not counted.
    return pageHead(templates.text(Section::Head), headerFields.value(1), static_cast<int>(lineCount - 1),
                    viewer, templates.base());
}

QString formAndFooter(TemplateCache& templates, const FormPrefill& prefill, Viewer viewer) {
    return postForm(templates.text(Section::Form), prefill.name, prefill.mail, viewer) +
           templates.text(Section::Foot);
}

} // namespace

// A number from 0 up starts the window at that index: with 250 lines, "150" gives 150 to 249, and
// an unparsed query gives 0 to 100, the header plus 100 posts. A negative number takes the last
// posts: "-50" gives 200 to 249, and "-1000" is clamped to 1 to 249.
PostWindow postWindow(const QByteArray& rawQuery, qsizetype lineCount) {
    bool isNumber = false;
    const qint64 c = rawQuery.toInt(&isNumber);
    if (!isNumber || c >= 0) {
        const qint64 from = isNumber ? c : 0;
        return {from, std::min<qint64>(lineCount - 1, from + kPostsPerPage)};
    }
    return {std::max<qint64>(lineCount + c - 1, 0) + 1, lineCount - 1};
}

QString listenerPage(TemplateCache& templates, const QStringList& lines, const QByteArray& rawQuery,
                     bool showId, const FormPrefill& prefill) {
    const PostWindow window = postWindow(rawQuery, lines.size());
    QString page;
    // The loop always starts at 0 so the header is written even when the window begins later;
    // lines before window.first are split and then skipped. An empty log gives last = -1, which
    // leaves only the form and footer.
    for (qint64 index = 0; index <= window.last; ++index) {
        const QStringList fields = splitLogLine(lines[index]);
        if (fields.size() < kShownFieldCount)
            continue;
        if (index == 0)
            page += headOf(templates, fields, lines.size(), Viewer::Listener);
        else if (index >= window.first)
            page += postBlock(templates.text(Section::Each), fields, Viewer::Listener, showId);
    }
    return page + formAndFooter(templates, prefill, Viewer::Listener);
}

QString ownerPage(TemplateCache& templates, const QStringList& lines, bool showId,
                  const FormPrefill& prefill) {
    QString head;
    QString posts;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QStringList fields = splitLogLine(lines[index]);
        if (fields.size() < kShownFieldCount)
            continue;
        if (index == 0)
            head = headOf(templates, fields, lines.size(), Viewer::Owner);
        else
            posts += postBlock(templates.text(Section::Each), fields, Viewer::Owner, showId);
    }
    // The posts' container is there even before the header line, so that a post appended later has a
    // place to go.
    return head + QStringLiteral("<div id=\"eaches\">") + posts + QStringLiteral("</div>") +
           formAndFooter(templates, prefill, Viewer::Owner);
}

// Returns an empty string for a line with too few fields, since the pages skip such lines.
QString ownerPostBlock(TemplateCache& templates, const QString& line, bool showId) {
    const QStringList fields = splitLogLine(line);
    if (fields.size() < kShownFieldCount)
        return QString();
    return postBlock(templates.text(Section::Each), fields, Viewer::Owner, showId);
}

} // namespace velmaru::board
