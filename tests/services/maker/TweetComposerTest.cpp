#include "services/maker/TweetComposer.h"
#include "services/maker/AuthorMessage.h"
#include "support/ScopedServices.h"

#include <gtest/gtest.h>

using namespace velmaru;

TEST(TweetComposer, FillsEveryVariableIgnoringCase) {
    TweetValues values;
    values.title = QStringLiteral("A");
    values.genre = QStringLiteral("B");
    values.explain = QStringLiteral("desc");
    values.relatedUrl = QStringLiteral("http://r");
    values.listenAddress = QStringLiteral("http://p/m.m3u");
    const struct {
        QString templ;
        QString djView;
        QString body;
    } cases[] = {
        {QStringLiteral("%title% / %GENRE%"), {}, QStringLiteral("A / B")},
        {QStringLiteral("%Desc% %RURL% %PURL% [%MESSAGE%][%DURL%]"),
         {},
         QStringLiteral("desc http://r http://p/m.m3u [][]")},
        {QStringLiteral("x%FOO%y"), {}, QStringLiteral("xy")},
        {QStringLiteral("100% sure, %% and %"), {}, QStringLiteral("100% sure, %% and %")},
        {QStringLiteral("放送中「%TITLE%」%DJ%"), QStringLiteral("dj◆abcdefghij"),
         QStringLiteral("放送中「A」(dj)")},
        {QStringLiteral("%DJ%"), QStringLiteral("dj"), QStringLiteral("(dj)")},
        {QStringLiteral("%DJ%"), {}, {}},
        {QStringLiteral("%DJ%"), QStringLiteral("◆trip"), {}},
    };
    for (const auto& row : cases) {
        values.djView = row.djView;
        EXPECT_EQ(buildTweetBody(row.templ, values), row.body) << row.templ.toStdString();
    }
}

TEST(TweetComposer, IntentCarriesTheTextFormEncodedInUtf8) {
    ServiceConfig config;
    config.MicroblogWebHost = QStringLiteral("twitter.example");
    const test::ScopedServiceConfig services{config};
    // The address is handed on as a URL, which writes its escapes in capitals: the same address.
    EXPECT_EQ(tweetIntentUrl(QStringLiteral("a b/あ")),
              QUrl::fromEncoded("http://twitter.example/intent/tweet?text=a+b%2f%e3%81%82"));
}

TEST(AuthorMessage, TheNoteGoesInCp932WithTheProgramsName) {
    ServiceConfig config;
    config.MakerWebHost = QStringLiteral("127.0.0.1:8080");
    config.MakerMessagePass = QStringLiteral("ab12cd34");
    const test::ScopedServiceConfig services{config};
    EXPECT_EQ(authorMessageUrl(QStringLiteral("あ b&c")),
              "http://127.0.0.1:8080/cgi-bin/SoftMsg/"
              "message.cgi?Pass=ab12cd34&Main=%82%a0+b%26c&soft=Velmaru+1.31");
}
