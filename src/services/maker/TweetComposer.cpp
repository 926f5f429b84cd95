/*
 * Fills a tweet template's %NAME% variables with a broadcast's values and turns the result into
 * the microblog's new-tweet URL. buildTweetBody walks the template's UTF-8 bytes match by match.
 * It copies the text between matches unchanged and replaces each match with the value valueOf
 * finds for it; tweetIntentUrl then form-encodes the finished text.
 */
#include "services/maker/TweetComposer.h"

#include "core/FormEncoding.h"
#include "core/ServiceConfig.h"
#include "net/PcrePattern.h"
#include "services/HttpGet.h"

namespace velmaru {
namespace {

QString djVariable(const QString& djView) {
    // Takes the text before the first "◆", or all of it when there is none; an empty name gives
    // empty text without parentheses.
    const QString name = djView.section(QStringLiteral("◆"), 0, 0);
    return name.isEmpty() ? QString() : QLatin1Char('(') + name + QLatin1Char(')');
}

QString valueOf(QStringView name, const TweetValues& values) {
    const struct {
        const char16_t* name;
        const QString& value;
    } table[] = {{u"TITLE", values.title},        {u"GENRE", values.genre},
                 {u"DESC", values.explain},       {u"RURL", values.relatedUrl},
                 {u"PURL", values.listenAddress}, {u"MESSAGE", values.message},
                 {u"DURL", values.directoryPage}};
    for (const auto& row : table)
        if (name.compare(QStringView(row.name), Qt::CaseInsensitive) == 0)
            return row.value;
    if (name.compare(u"DJ", Qt::CaseInsensitive) == 0)
        return djVariable(values.djView);
    // An unknown name gives empty text, so its variable disappears from the body.
    return {};
}

} // namespace

QString buildTweetBody(const QString& tweetTemplate, const TweetValues& values) {
    static const PcrePattern variable("(%[A-Za-z0-9]+%)");
    // The match offsets are byte offsets into this UTF-8 copy, so each mid copies whole characters
    // between matches.
    const QByteArray subject = tweetTemplate.toUtf8();
    QByteArray body;
    qsizetype from = 0;
    while (const std::optional<PcrePattern::Match> match = variable.find(subject, from)) {
        body += subject.mid(from, match->start - from);
        // Drops the two "%": "%title%" gives "title", which valueOf matches to TITLE in any letter
        // case.
        const QString name = QString::fromLatin1(subject.mid(match->start + 1, match->length - 2));
        body += valueOf(name, values).toUtf8();
        from = match->start + match->length;
    }
    body += subject.mid(from);
    return QString::fromUtf8(body);
}

QUrl tweetIntentUrl(const QString& body) {
    return QUrl::fromEncoded(serviceUrl(ServiceConfig::current().MicroblogWebHost,
                                        "/intent/tweet?text=" + formEncode(body.toUtf8())));
}

} // namespace velmaru
