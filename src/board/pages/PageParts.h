#pragma once

#include <QString>
#include <QStringList>

namespace velmaru::board {

// Who a page is built for: listeners over HTTP, or the DJ's owner view, which may delete posts and
// resolves the design's relative links in its folder.
enum class Viewer { Listener, Owner };

// Links to pages of posts: every step-th number (step = a tenth of the count, halves to even, at
// least 1), then the latest 50.
QString pageLinks(int postCount);

// HEAD with $TITLE$, $BASE$ and $LINKS$ replaced one after another over the whole text.
// designBase is the design folder, used only by the owner view.
QString pageHead(const QString& headTemplate, const QString& title, int postCount, Viewer viewer,
                 const QString& designBase);

// The post time written in the system's date and time formats: 1970-01-01 00:00 local time plus
// the stored seconds (0 when the field is not a number).
QString postTimeText(const QString& seconds);

// EACH with $NUM$, $NAME$, $MESSAGE$ and $INFO$ of one split log line; fields missing at the end
// count as empty. The name becomes a mailto: link when the post has a mail, and only the owner view
// gets the delete link.
QString postBlock(const QString& eachTemplate, const QStringList& fields, Viewer viewer, bool showId);

// FORM with the write address and the remembered name and mail, which are escaped here.
QString postForm(const QString& formTemplate, const QString& name, const QString& mail, Viewer viewer);

} // namespace velmaru::board
