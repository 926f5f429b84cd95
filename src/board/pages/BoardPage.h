#pragma once

#include "board/pages/TemplateCache.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmaru::board {

// Which posts a listener's page shows, from the raw query: a number c (0 when the query is not one)
// shows posts c to c + 100; a negative one the latest -c; none posts 1 to 100.
struct PostWindow {
    qint64 first = 0; // the first log line written as a post
    qint64 last = 0;  // the last log line looked at
};

PostWindow postWindow(const QByteArray& rawQuery, qsizetype lineCount);

// What the page's form is filled in with.
struct FormPrefill {
    QString name;
    QString mail;
};

// The selected design's four templates and its folder, taken from the cache under the board's lock,
// so that a page can be written outside it.
struct PageTemplates {
    QString head;
    QString each;
    QString form;
    QString foot;
    QString base;
};
PageTemplates pageTemplates(TemplateCache& templates);

// A listener's board page: the head from line 0, the posts of the window, the form and the footer.
// With an empty log only the form and the footer. Lines with fewer than three fields are skipped.
QString listenerPage(const PageTemplates& templates, const QStringList& lines, const QByteArray& rawQuery,
                     bool showId, const FormPrefill& prefill);

// The DJ's owner view: the head with the design folder as base, an empty <div id="eaches"> for the
// posts, the form posting to the owner's own address, and the footer.
QString ownerPageFrame(const PageTemplates& templates, const QStringList& lines, const FormPrefill& prefill);

// Every shown post of the owner view, with its delete link, in log order.
QStringList ownerPostBlocks(const PageTemplates& templates, const QStringList& lines, bool showId);

// One post of the owner view, for a line added after the page was built.
QString ownerPostBlock(const PageTemplates& templates, const QString& line, bool showId);

} // namespace velmaru::board
