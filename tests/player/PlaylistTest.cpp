// The player's playlist steps and end of track, as the DJ's buttons, the page's timer and other
// programs drive them, over a sound path that the test plays out by hand.
#include "player/InternalPlayer.h"
#include "player/PlayerTestKit.h"
#include "player/TimeText.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::FakePlayerPath;
using velmaru::test::registerAll;
using velmaru::test::writeTrack;

namespace {

// The player sits on a FakePlayerPath, so no sound is read until a test calls path.playOut().
class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Writes name.wav for each name. A failed write leaves an empty string in that place.
    QStringList tracks(const QStringList& names, double seconds = 0.05) {
        QStringList paths;
        for (const QString& name : names)
            paths << writeTrack(QDir(folder.path()), name, seconds);
        return paths;
    }

    QTemporaryDir folder;
    FakePlayerPath path;
    std::atomic<int> preamp{0};
    InternalPlayer player{path, preamp};
};

// How a track came to be playing when it ends, and what follows.
struct TrackEndCase {
    const char* name;
    QStringList list;
    // played: -1 means no entry was played from the list.
    int played;              // entry played from the list first; -1: none
    QList<int> deletedAfter; // rows deleted after that
    bool byCommand;          // then another program opens and plays "x", which is not in the list
    bool continuous;
    bool repeat;
    // nextTrack and nextIndex: the StreamTag name and PlayIndex expected after the ticks.
    QString nextTrack; // open after the end has been seen for a few ticks
    int nextIndex;
};

// Lets gtest print a case by its name.
void PrintTo(const TrackEndCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackEndTest : public PlaylistTest, public ::testing::WithParamInterface<TrackEndCase> {};

const QStringList kAbc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

// In the deletion case, c is played at index 2 and row 0 is then deleted, leaving b,c,d,e.
// PlayIndex stays 2, so the next step is 2 + 1 = 3, which is e, and d is passed over.
const TrackEndCase kTrackEndCases[] = {
    {"EmptyListLeavesTheTrackAtItsEnd", {}, -1, {}, true, true, true, QStringLiteral("x"), 0},
    {"ContinuousGoesToTheNextEntry", kAbc, 0, {}, false, true, false, QStringLiteral("b"), 1},
    {"LastEntryWithoutRepeatStaysAtItsEnd", kAbc, 2, {}, false, true, false, QStringLiteral("c"), 2},
    {"LastEntryWithRepeatGoesToTheFirst", kAbc, 2, {}, false, true, true, QStringLiteral("a"), 0},
    {"RepeatAloneReplaysThePlayIndexEntryThoughACommandOpenedTheTrack",
     kAbc,
     1,
     {},
     true,
     false,
     true,
     QStringLiteral("b"),
     1},
    {"DeletionsBeforePlayIndexMakeTheNextStepFollowTheOldPosition",
     {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
      QStringLiteral("e")},
     2,
     {0},
     false,
     true,
     false,
     QStringLiteral("e"),
     3},
    {"NeitherContinuousNorRepeatLeavesTheTrackAtItsEnd",
     kAbc,
     0,
     {},
     false,
     false,
     false,
     QStringLiteral("a"),
     0},
};

} // namespace

TEST_P(TrackEndTest, IsActedOnOncePerTrack) {
    const TrackEndCase& c = GetParam();
    int ends = 0;
    // Counts the end-of-track notifications.
    player.setTrackEndListener([&] { ++ends; });
    ASSERT_TRUE(registerAll(player, tracks(c.list)));
    ASSERT_EQ(player.playlist().count(), c.list.size());
    if (c.played >= 0)
        player.PlayEntry(c.played);
    for (const int row : c.deletedAfter)
        ASSERT_TRUE(player.removeEntry(row));
    if (c.byCommand) {
        player.OpenFile(tracks({QStringLiteral("x")}).first());
        player.Play();
    }
    player.setContinuous(c.continuous);
    player.setRepeat(c.repeat);

    // Reads the open track to its end. It must yield sound, or there was nothing to end.
    ASSERT_GT(path.playOut(), 0u);
    // Three ticks each see the ended track; the end must still be acted on only once.
    for (int tick = 0; tick < 3; ++tick)
        player.tick();

    EXPECT_EQ(player.StreamTag().Name, c.nextTrack);
    EXPECT_EQ(player.PlayIndex(), c.nextIndex);
    EXPECT_EQ(ends, 1) << "the end of a track is told once, however many ticks see it";
    // Even where nothing follows, the ended track stays open.
    EXPECT_TRUE(player.trackOpen());
}

INSTANTIATE_TEST_SUITE_P(Player, TrackEndTest, ::testing::ValuesIn(kTrackEndCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlaylistTest, WithoutATrackNothingPlaysAndThePauseButtonComesUp) {
    QSignalSpy pause(&player, &InternalPlayer::pauseDownChanged);
    QSignalSpy position(&player, &InternalPlayer::positionChanged);
    // With an empty list, every step and play request is a no-op: out-of-range rows, next,
    // previous and the play button alike.
    player.PlayEntry(0);
    player.PlayEntry(-1);
    player.Next();
    player.Previous();
    player.PlayButton();
    EXPECT_FALSE(player.trackOpen());
    EXPECT_TRUE(path.sources.empty());

    // Without a track the pause cannot go down. The one pauseDownChanged(false) signal pushes the
    // button back up.
    player.setPauseDown(true);
    EXPECT_FALSE(player.pauseDown());
    ASSERT_EQ(pause.count(), 1);
    EXPECT_EQ(pause.first().first().toBool(), false);
    EXPECT_EQ(player.PlayStatus(), TPlayStatus::Stop);

    player.tick();
    ASSERT_EQ(position.count(), 1);
    // A tick with no track still reports a position, as "00:00" in the third argument.
    EXPECT_EQ(position.first().at(2).toString(), QStringLiteral("00:00"));

    // After Stop the play button has nothing to play until a track is opened again.
    ASSERT_TRUE(registerAll(player, tracks({QStringLiteral("a")})));
    player.PlayEntry(0);
    // Playing an entry turns the monitor copy on.
    EXPECT_TRUE(path.playing);
    player.Stop();
    player.PlayButton();
    EXPECT_FALSE(player.trackOpen());
    EXPECT_TRUE(path.sources.empty());
    EXPECT_FALSE(path.playing);
    EXPECT_EQ(player.StreamTag().Name, QStringLiteral("a")) << "the song box keeps the last track";
}

TEST_F(PlaylistTest, PauseKeepsTheTrackInTheMixerSilentAndResumesWhereItWas) {
    ASSERT_TRUE(registerAll(player, tracks({QStringLiteral("a")}, 1.0)));
    player.PlayEntry(0);
    ASSERT_EQ(path.sources.size(), 1u);
    const auto track = path.sources.front();
    EXPECT_EQ(path.preBuffers, 1);
    std::vector<std::uint8_t> block(17640);
    // The one-second track fills the whole 17640-byte block.
    ASSERT_EQ(track->read(block.data(), block.size()), block.size());

    player.setPauseDown(true);
    EXPECT_TRUE(player.pauseDown());
    EXPECT_EQ(player.PlayStatus(), TPlayStatus::Paused);
    // The paused position is the 17640 bytes read before the pause.
    EXPECT_EQ(player.PausedChPos(), 17640);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(path.playing) << "no monitor copy while paused";
    EXPECT_TRUE(path.isAttached(track.get()));
    // While paused, the source stays attached but reads give nothing.
    EXPECT_EQ(track->read(block.data(), block.size()), 0u);

    player.setPauseDown(false);
    EXPECT_FALSE(player.pauseDown());
    EXPECT_EQ(player.PlayStatus(), TPlayStatus::Play);
    EXPECT_TRUE(path.playing);
    EXPECT_EQ(path.preBuffers, 2) << "every start and resume gives the monitor its cushion";
    ASSERT_EQ(track->read(block.data(), block.size()), block.size());
    // Reading resumes where it stopped: 2 × 17640 bytes in all.
    EXPECT_EQ(player.GetPosition(), 2 * 17640);
}

TEST_F(PlaylistTest, TheTimeLabelShowsWholeMinutesAndSecondsRoundedToEven) {
    const struct {
        double seconds;
        const char* label;
    } positions[] = {{0.0, "00:00"},  {2.5, "00:02"},    {3.5, "00:04"},
                     {59.4, "00:59"}, {3725.0, "62:05"}, {6000.0, "100:00"}};
    for (const auto& p : positions)
        EXPECT_EQ(positionText(p.seconds), QString::fromLatin1(p.label)) << p.seconds;
    // lengthText uses h:mm:ss: 225 s is 0:03:45.
    EXPECT_EQ(lengthText(225), QStringLiteral("0:03:45"));
    EXPECT_EQ(lengthText(3725), QStringLiteral("1:02:05"));

    // An hour-long file, sparse on disk: 8 kHz mono, so 16,000 bytes a second.
    const QString longTrack = QDir(folder.path()).filePath(QStringLiteral("long.wav"));
    // 3800 s × 16000 bytes/s = 60,800,000 bytes.
    const quint32 dataBytes = 3800u * 16000u;
    ASSERT_TRUE(velmaru::test::writeWave(longTrack, {}, 8000, 1));
    QFile file(longTrack);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const auto patch = [&file](qint64 at, quint32 value) {
        const quint32 le = qToLittleEndian(value);
        return file.seek(at) && file.write(reinterpret_cast<const char*>(&le), 4) == 4;
    };
    // A wave written with no samples is patched to claim the data: the RIFF size at byte 4 becomes
    // 36 + dataBytes, the data size at byte 40 becomes dataBytes, and the file is grown to 44 +
    // dataBytes.
    ASSERT_TRUE(patch(4, 36 + dataBytes) && patch(40, dataBytes) && file.resize(44 + dataBytes));
    file.close();

    QSignalSpy position(&player, &InternalPlayer::positionChanged);
    player.OpenFile(longTrack);
    ASSERT_TRUE(player.trackOpen());
    EXPECT_EQ(player.GetMax(), dataBytes);
    EXPECT_EQ(player.StreamTag().TotalTime, 3800);
    // Positions are in bytes: 3725 × 16000 = 59,600,000, which the label shows as 62:05.
    player.SetPosition(3725 * 16000);
    player.tick();
    ASSERT_EQ(position.count(), 1);
    EXPECT_EQ(position.first().at(0).toLongLong(), 3725 * 16000);
    EXPECT_EQ(position.first().at(1).toLongLong(), dataBytes);
    EXPECT_EQ(position.first().at(2).toString(), QStringLiteral("62:05"));
    // 3725 s is short of the 3800 s end, so the song is not final.
    EXPECT_FALSE(player.SongFinal());
}

TEST_F(PlaylistTest, SetVolumeMovesThePreampWithinItsTravel) {
    QSignalSpy moved(&player, &InternalPlayer::preampChanged);
    // The preamp holds the negated dB value, limited to -30 through 90: 10 dB gives -10, 100 is
    // held at -30, and -200 at 90.
    const struct { int dB, position; } volumes[] = {{10, -10}, {-6, 6}, {100, -30}, {-200, 90}, {0, 0}};
    for (const auto& v : volumes) {
        player.SetVolume(v.dB);
        EXPECT_EQ(preamp.load(), v.position) << v.dB;
        EXPECT_EQ(player.GetVolume(), -v.position);
        // The preampChanged signal carries the preamp position, not the dB value.
        EXPECT_EQ(moved.takeLast().first().toInt(), v.position);
    }
}

TEST_F(PlaylistTest, EditingMovesEntriesButNeverPlayIndex) {
    ASSERT_TRUE(registerAll(player, tracks(kAbc)));
    player.PlayEntry(1);
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < player.playlist().count(); ++row)
            shown << player.playlist().at(row)->tags.Name;
        return shown.join(QLatin1Char(','));
    };
    // Moves past either end and removals outside 0 to 2 fail and leave the list as it was.
    EXPECT_FALSE(player.moveEntryUp(0));
    EXPECT_FALSE(player.moveEntryDown(2));
    EXPECT_FALSE(player.removeEntry(3));
    EXPECT_FALSE(player.removeEntry(-1));
    EXPECT_TRUE(player.moveEntryDown(0));
    EXPECT_EQ(names(), QStringLiteral("b,a,c"));
    EXPECT_TRUE(player.moveEntryUp(2));
    EXPECT_EQ(names(), QStringLiteral("b,c,a"));
    EXPECT_TRUE(player.removeEntry(0));
    EXPECT_EQ(names(), QStringLiteral("c,a"));
    // Removing b, the playing entry, leaves PlayIndex at 1, which now points at a.
    EXPECT_EQ(player.PlayIndex(), 1);
    // Previous steps from PlayIndex 1 to row 0, which is c.
    player.Previous();
    EXPECT_EQ(player.StreamTag().Name, QStringLiteral("c"));
    EXPECT_EQ(player.PlayIndex(), 0);
}
