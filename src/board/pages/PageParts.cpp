#include "board/pages/PageParts.h"

#include "board/posts/PostText.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace velmaru::board {
namespace {

// A mail stored before posts were escaped may still hold characters that would end the attribute.
QString mailHref(const QString& mail) {
    QString href = mail;
    href.replace(QLatin1Char('"'), QStringLiteral("%22"));
    href.replace(QLatin1Char('<'), QStringLiteral("%3C"));
    href.replace(QLatin1Char('>'), QStringLiteral("%3E"));
    return QStringLiteral("mailto:") + href;
}

// The locale's long time format without its time zone ("t"), quoted text kept as it is.
QString timeFormatWithoutZone(const QLocale& locale) {
    QString format;
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format += c;
    }
    return format.trimmed();
}

} // namespace

QString pageLinks(int postCount) {
    const int tenth = postCount / 10;
    const int rest = postCount % 10;
    int step = tenth + ((rest > 5 || (rest == 5 && tenth % 2 == 1)) ? 1 : 0);
    if (step < 2)
        step = 1;
    QString links;
    for (int i = 1; i < postCount; i += step) {
        const QString k = QString::number(i == 1 ? i : i - 1);
        links += QStringLiteral("<a href=\"?") + k + QStringLiteral("\">") + k + QStringLiteral("-</a> ");
    }
    return links + QStringLiteral("<a href=\"?-50\">最新50</a>");
}

QString pageHead(const QString& headTemplate, const QString& title, int postCount, Viewer viewer,
                 const QString& designBase) {
    QString base;
    QString links;
    if (viewer == Viewer::Owner)
        base = QStringLiteral("<base href=\"") + escapeHtml(QUrl::fromLocalFile(designBase).toString()) +
               QStringLiteral("\">");
    else
        links = pageLinks(postCount);
    QString head = headTemplate;
    head.replace(QStringLiteral("$TITLE$"), title);
    head.replace(QStringLiteral("$BASE$"), base);
    head.replace(QStringLiteral("$LINKS$"), links);
    return head;
}

QString postTimeText(const QString& seconds) {
    // The stored seconds count wall-clock time, without zone or daylight saving, so they are added as
    // UTC and shown without a zone: that keeps the wall-clock fields across a change of daylight
    // saving, and spares asking the system's zone for every post (glibc checks its zone file each
    // time, which made up most of a page's cost).
    const QDateTime time = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(seconds.toLongLong());
    static const QLocale locale = QLocale::system();
    static const QString timeFormat = timeFormatWithoutZone(locale);
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), timeFormat);
}

QString postBlock(const QString& eachTemplate, const QStringList& fields, Viewer viewer, bool showId) {
    const QString number = fields.value(0);
    const QString mail = fields.value(2);
    const QString deleteLink = viewer == Viewer::Owner ? QStringLiteral("<a href=\"tavik://delete/") +
                                                             number + QStringLiteral("/\">削除</a>")
                                                       : QString();
    const QString idText = showId ? QStringLiteral("ID:") + fields.value(5) : QString();
    QString name = fields.value(1);
    if (!mail.isEmpty())
        name = QStringLiteral("<a href=\"") + mailHref(mail) + QStringLiteral("\">") + name +
               QStringLiteral("</a>");
    const QString info =
        postTimeText(fields.value(4)) + QLatin1Char(' ') + idText + QLatin1Char(' ') + deleteLink;

    QString block = eachTemplate;
    block.replace(QStringLiteral("$NUM$"), number);
    block.replace(QStringLiteral("$NAME$"), name);
    block.replace(QStringLiteral("$MESSAGE$"), fields.value(3));
    block.replace(QStringLiteral("$INFO$"), info);
    return block;
}

QString postForm(const QString& formTemplate, const QString& name, const QString& mail, Viewer viewer) {
    QString form = formTemplate;
    form.replace(QStringLiteral("$WRITECGI$"),
                 viewer == Viewer::Owner ? QStringLiteral("tavik://write/") : QStringLiteral("write.cgi"));
    form.replace(QStringLiteral("$COOKIE_FROM$"), escapeHtml(name));
    form.replace(QStringLiteral("$COOKIE_MAIL$"), escapeHtml(mail));
    return form;
}

} // namespace velmaru::board
