#pragma once

#include <QString>
#include <QUrl>

namespace velmaru {

// The values a tweet template's variables stand for.
struct TweetValues {
    QString title;         // %TITLE%
    QString genre;         // %GENRE%
    QString explain;       // %DESC%
    QString relatedUrl;    // %RURL%
    QString listenAddress; // %PURL%
    QString message;       // %MESSAGE%
    QString directoryPage; // %DURL%: empty until the directory listed the broadcast
    QString djView;        // %DJ%: "(" + the part before the first "◆" + ")"
};

// Replaces every %NAME% (ASCII letters and digits, any letter case) by its value; an unknown name
// is removed, a lone "%" or "%%" stays.
QString buildTweetBody(const QString& tweetTemplate, const TweetValues& values);

// The microblog's "new tweet" page with the text filled in (UTF-8, form-encoded).
QUrl tweetIntentUrl(const QString& body);

} // namespace velmaru
