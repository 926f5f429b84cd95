// The internal player as the application builds it: its open track is the internal title source,
// and the exit stops it before the sound path goes.
#include "app/Application.h"
#include "player/InternalPlayer.h"
#include "services/titles/TitleFollower.h"
#include "support/ProgramFolderCopy.h"
#include "support/WaveFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

TEST(ApplicationPlayer, TheOpenTrackIsTheInternalTitleUntilItStops) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(velmaru::test::fillProgramFolder(folder.path(), false));
    const QString track = QDir(folder.path()).filePath(QStringLiteral("曲.wav"));
    ASSERT_TRUE(velmaru::test::writeToneWave(track, 440.0, 1.0));

    Application app(folder.path());
    InternalPlayer& player = app.player();
    MetaSources& sources = app.titles().sources();
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Internal, {}), QString());
    player.OpenFile(track);
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Internal, {}), QStringLiteral(" - 曲"));
    player.Play();
    player.Stop();
    EXPECT_EQ(sources.GetMetaInfo(MetaSource::Internal, {}), QString());

    // Played at exit: stopped, and nothing reaches the freed sound path afterwards.
    player.OpenFile(track);
    player.Play();
    app.shutdown();
    EXPECT_FALSE(player.trackOpen());
    player.OpenFile(track);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
}
