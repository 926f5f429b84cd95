// What dropped folders, playlist files and chosen files add to the playlist, and the worker that
// reads their tags.
#include "core/TextCodec.h"
#include "player/PlayableFiles.h"
#include "player/PlayerTestKit.h"
#include "player/PlaylistFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::FakePlayerPath;
using velmaru::test::waitUntil;
using velmaru::test::writeTrack;

namespace {

// True only if the file opened and every byte was written; a short write counts as failure.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The rows' tag names, in playlist order.
QStringList rowNames(const InternalPlayer& player) {
    QStringList names;
    for (int row = 0; row < player.playlist().count(); ++row)
        names << player.playlist().at(row)->tags.Name;
    return names;
}

// The fixture has no player. Each test builds its own on the shared path and preamp, after writing
// the files it needs.
class PlaylistFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString file(const QString& name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    FakePlayerPath path;
    std::atomic<int> preamp{0};
};

} // namespace

// playlistEntries resolves relative entries against dir and keeps only local paths.
TEST(PlaylistEntries, ListedLocationsBecomePathsInTheListsOrder) {
    const QString dir = QStringLiteral("/music/lists");
    const struct {
        const char* name;
        const char* text;
        bool pls;
        QStringList expected;
    } cases[] = {
        {"m3u comments, blanks, relative and absolute paths",
         "#EXTM3U\n#EXTINF:12,Artist - Title\nsong.mp3\n\n  ../other/b.ogg  \r\n/abs/c.wav\n",
         false,
         {QStringLiteral("/music/lists/song.mp3"), QStringLiteral("/music/other/b.ogg"),
          QStringLiteral("/abs/c.wav")}},
        {"m3u URLs: file URLs are local, others are dropped",
         "file:///abs/d%20e.mp3\nhttp://127.0.0.1:8000/stream.mp3\nhttps://x/y.ogg\n",
         false,
         {QStringLiteral("/abs/d e.mp3")}},
        {"pls entries in the order of their numbers, keys in any case",
         "[playlist]\nNumberOfEntries=3\nFile2=two.mp3\nTitle2=Two\nfile1=one.mp3\nFILE10=ten.mp3\nLength1=-"
         "1\n",
         true,
         {QStringLiteral("/music/lists/one.mp3"), QStringLiteral("/music/lists/two.mp3"),
          QStringLiteral("/music/lists/ten.mp3")}},
        {"pls lines that are no file entries", "[playlist]\nTitle1=x.mp3\nFileX=y.mp3\nFile3=\n", true, {}},
    };
    // Each case's name is printed with its failure.
    for (const auto& c : cases)
        EXPECT_EQ(playlistEntries(QString::fromUtf8(c.text), c.pls, dir), c.expected) << c.name;
}

TEST_F(PlaylistFilesTest, PlaylistFilesGiveTheirExistingPlayableFiles) {
    const QDir dir(folder.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("曲")));
    const QString japanese = writeTrack(QDir(file(QStringLiteral("曲"))), QStringLiteral("歌"));
    const QString plain = writeTrack(dir, QStringLiteral("plain"));
    ASSERT_TRUE(writeBytes(file(QStringLiteral("notes.txt")), "text"));
    // UTF-8 by its name, CP932 by its bytes: both name the same files.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("list.m3u8")),
                           "#EXTM3U\n曲/歌.wav\nmissing.wav\nnotes.txt\nplain.wav\n"));
    // The same list in CP932 with CRLF line ends must give the same two paths as the UTF-8 list.
    ASSERT_TRUE(writeBytes(file(QStringLiteral("list.m3u")),
                           cp932::encode(QStringLiteral("曲/歌.wav\r\nplain.wav\r\n"))));
    ASSERT_TRUE(
        writeBytes(file(QStringLiteral("list.pls")), "[playlist]\nFile1=plain.wav\nFile2=曲/歌.wav\n"));

    // missing.wav does not exist and is dropped. notes.txt exists and is kept, so reading a list
    // does not filter by extension.
    EXPECT_EQ(readPlaylistFile(file(QStringLiteral("list.m3u8"))),
              (QStringList{japanese, file(QStringLiteral("notes.txt")), plain}));
    EXPECT_EQ(readPlaylistFile(file(QStringLiteral("list.m3u"))), (QStringList{japanese, plain}));

    // Dropped, they add only the files with the seven extensions; nothing is written.
    InternalPlayer player(path, preamp);
    player.addPaths({file(QStringLiteral("list.m3u8")), file(QStringLiteral("list.pls"))});
    ASSERT_TRUE(waitUntil([&] { return player.filesPending() == 0; }));
    // The m3u8 gives 歌 and plain, with notes.txt now filtered out. The pls gives plain and 歌 in
    // File order. Duplicates across lists are kept.
    EXPECT_EQ(rowNames(player), (QStringList{QStringLiteral("歌"), QStringLiteral("plain"),
                                             QStringLiteral("plain"), QStringLiteral("歌")}));
    // Five files: plain.wav, notes.txt and the three lists. A sixth would mean adding the lists
    // wrote something.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 5);
}

TEST_F(PlaylistFilesTest, ADroppedFolderAddsItsOwnPlayableFilesOnly) {
    const QDir dir(folder.path());
    // The sub folder holds a track, to check that folders are not searched recursively.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("album")) && dir.mkdir(QStringLiteral("album/sub")));
    const QDir album(file(QStringLiteral("album")));
    for (const QString& name : {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("C")})
        ASSERT_FALSE(writeTrack(album, name).isEmpty());
    // d.MP3 holds a.wav's bytes yet shows as d, and its upper-case extension still counts as
    // playable.
    ASSERT_TRUE(
        QFile::copy(album.filePath(QStringLiteral("a.wav")), album.filePath(QStringLiteral("d.MP3"))));
    ASSERT_TRUE(
        QFile::copy(album.filePath(QStringLiteral("a.wav")), album.filePath(QStringLiteral("e.flac"))));
    ASSERT_FALSE(writeTrack(QDir(album.filePath(QStringLiteral("sub"))), QStringLiteral("deep")).isEmpty());
    const QString single = writeTrack(dir, QStringLiteral("single"));

    InternalPlayer player(path, preamp);
    player.addPaths({album.path(), single, file(QStringLiteral("missing.txt"))});
    ASSERT_TRUE(waitUntil([&] { return player.filesPending() == 0; }));
    // The folder's files come out as a, b, C, d, ignoring case. e.flac is skipped as unplayable,
    // sub/deep is not reached, and missing.txt gives nothing. single follows because the folder
    // was given first.
    EXPECT_EQ(rowNames(player), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C"),
                                             QStringLiteral("d"), QStringLiteral("single")}));
    EXPECT_TRUE(isPlayableFile(QStringLiteral("x.M4A")));
    EXPECT_FALSE(isPlayableFile(QStringLiteral("x.flac")));
}

TEST_F(PlaylistFilesTest, ManyFilesAreReadOffTheMainThreadAndArriveInOrder) {
    const QDir dir(folder.path());
    QStringList paths;
    // Zero-padded names (t000 to t149) keep the written order and the name order the same.
    for (int i = 0; i < 150; ++i)
        paths << writeTrack(dir, QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')));

    InternalPlayer player(path, preamp);
    QSignalSpy appended(&player, &InternalPlayer::rowsAppended);
    player.addPaths(paths);
    // Nothing was read on this thread: every row arrives through the event loop.
    EXPECT_EQ(player.playlist().count(), 0);
    // All 150 files are pending right after addPaths returns.
    EXPECT_EQ(player.filesPending(), 150);
    ASSERT_TRUE(waitUntil([&] { return player.filesPending() == 0; }));
    ASSERT_EQ(player.playlist().count(), 150);
    for (int row = 0; row < 150; ++row) {
        EXPECT_EQ(player.playlist().at(row)->path, paths.at(row));
        // Each rowsAppended signal carries the row it added, one signal per row, in order.
        EXPECT_EQ(appended.at(row).at(0).toInt(), row);
    }

    // A player that goes while files wait stops its worker first.
    auto leaving = std::make_unique<InternalPlayer>(path, preamp);
    leaving->addPaths(paths);
    leaving.reset();
}
