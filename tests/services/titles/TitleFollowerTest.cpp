// The title-following rule without a window: a changed title of the chosen source is taken and, while
// "自動" is down, asked to be sent once; the manual source's title stays the user's.
#include "services/titles/TitleFollower.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmaru;

TEST(TitleFollower, TakesAChangedTitleOnceAndSendsItOnlyWhileAutoIsDown) {
    TitleFollower titles;
    QString artist = QStringLiteral("歌手");
    titles.sources().setLoadedStreamTags([&] { return StreamTags{artist, QStringLiteral("曲名")}; });
    QSignalSpy shown(&titles, &TitleFollower::titleChanged);
    QSignalSpy sends(&titles, &TitleFollower::sendRequested);
    titles.setSource(MetaSource::Internal);

    titles.follow();
    titles.follow(); // unchanged: nothing more
    EXPECT_EQ(titles.title(), QStringLiteral("歌手 - 曲名"));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(sends.size(), 1);

    titles.setAutoSend(false);
    artist = QStringLiteral("別の歌手");
    titles.follow();
    EXPECT_EQ(titles.title(), QStringLiteral("別の歌手 - 曲名"));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(sends.size(), 1);

    titles.setAutoSend(true);
    titles.setSource(MetaSource::Manual);
    titles.setTitle(QStringLiteral("typed by the DJ"));
    titles.follow();
    EXPECT_EQ(titles.title(), QStringLiteral("typed by the DJ"));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(sends.size(), 1);
}
