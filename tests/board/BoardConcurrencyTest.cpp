/*
 * Checks that posts reaching the board from many threads at once, either by calling answer
 * directly or over HTTP through a BoardHttpServer, are each kept exactly once, numbered by their
 * line, and that the automatically saved log file ends up equal to the board's lines. A shared
 * helper does that check after the writers have joined and saving has finished. The last test
 * checks that the new-post listener is called with the board's lock already released, so another
 * thread can read the board while it runs.
 */
#include "board/BoardFixture.h"
#include "board/http/BoardHttpServer.h"
#include "board/log/LogFile.h"
#include "support/SocketClient.h"

#include <QDir>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace velmaru::board {
namespace {

class BoardConcurrencyTest : public BoardFixture {
protected:
    // After `posts` distinct posts: each is in the log once, numbered by its line, and the automatic
    // file, once written, equals the log.
    void expectEveryPostKeptNumberedAndSaved(int posts) {
        const QStringList lines = board->lines();
        ASSERT_EQ(lines.size(), 1 + posts);
        std::set<QString> kept;
        // Field 0 must equal the line's index, which rules out gaps and repeated numbers.
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const QStringList fields = lines[index].split(QLatin1Char('\t'));
            ASSERT_EQ(fields.value(0), QString::number(index));
            // Every post has its own name and message pair, such as "t3/7", so a set as large as
            // the post count proves that none was lost or stored twice.
            kept.insert(fields.value(1) + QLatin1Char('/') + fields.value(3));
        }
        EXPECT_EQ(kept.size(), static_cast<std::size_t>(posts));

        // Saving runs on its own, so the file is read only after the board reports that it is
        // written.
        board->waitUntilSaved();
        const QStringList logs = QDir(logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files);
        ASSERT_EQ(logs.size(), 1);
        const std::optional<LoadedLog> saved = loadLogFile(QDir(logFolder()).filePath(logs.first()));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->lines, lines);
    }
};

TEST_F(BoardConcurrencyTest, PostsFromManyThreadsGetConsecutiveNumbersAndTheSavedFileEqualsTheLog) {
    constexpr int kThreads = 8;
    constexpr int kPostsEach = 25;
    board->reset(QStringLiteral("T"));
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([this, t] {
            // Each post is followed by an empty request, so reads of the board race the writes
            // from the other threads.
            for (int i = 0; i < kPostsEach; ++i) {
                HttpRequest request;
                request.path = "/write.cgi";
                // The thread number in FROM and the loop index in MESSAGE make all 8 × 25 = 200
                // posts distinct.
                request.body = "FROM=t" + QByteArray::number(t) + "&MESSAGE=" + QByteArray::number(i);
                request.remoteAddress = QStringLiteral("127.0.0.1");
                (void)board->answer(request);
                (void)board->answer(HttpRequest{});
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();

    expectEveryPostKeptNumberedAndSaved(kThreads * kPostsEach);
}

// Fifty listeners post ten thousand times over HTTP, each on a connection of its own kept open, while
// the log is saved automatically after every post.
TEST_F(BoardConcurrencyTest, TenThousandPostsOverHttpAreAllKeptNumberedAndSaved) {
    constexpr int kListeners = 50;
    constexpr int kPostsEach = 200;
    board->reset(QStringLiteral("T"));
    BoardHttpServer server;
    // Port 0 leaves the choice of a free port to the server; the listeners ask for it through
    // port().
    ASSERT_TRUE(server.start(0, [this](const HttpRequest& request) { return board->answer(request); }));
    std::atomic<int> finished = 0;
    std::vector<std::thread> listeners;
    for (int l = 0; l < kListeners; ++l) {
        listeners.emplace_back([&server, &finished, l] {
            // One connection per listener, kept open for all 200 requests, so the server must
            // answer several requests on the same socket.
            test::SocketClient client("127.0.0.1", server.port());
            for (int i = 0; i < kPostsEach; ++i) {
                const QByteArray form =
                    "FROM=l" + QByteArray::number(l) + "&MESSAGE=" + QByteArray::number(i);
                // A failed send or a reply other than the finish page ends this listener early;
                // the count check below then fails instead of the test hanging.
                if (!client.send("POST /write.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 QByteArray::number(form.size()) + "\r\n\r\n" + form) ||
                    client.readReply().body != "finished")
                    return;
                ++finished;
            }
        });
    }
    for (std::thread& listener : listeners)
        listener.join();
    ASSERT_EQ(finished, kListeners * kPostsEach);

    expectEveryPostKeptNumberedAndSaved(kListeners * kPostsEach);
}

TEST_F(BoardConcurrencyTest, NewPostListenerRunsAfterTheLockIsReleased) {
    board->reset(QStringLiteral("T"));
    QString heard;
    bool otherThreadRead = false;
    bool lineWasStored = false;
    // The listener runs inside the post's handling, before answer returns.
    board->setNewPostListener([&](const QString& line) {
        heard = line;
        // Another thread reads the board while the listener runs: it would wait for ever if the
        // listener were called under the lock.
        std::future<QStringList> reader = std::async(std::launch::async, [this] { return board->lines(); });
        // The 15-second bound turns a deadlock under the lock into a failed expectation instead of
        // a hung test.
        otherThreadRead = reader.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
        // The new line must already be in the log when the listener is called.
        lineWasStored = board->lines().last() == line;
    });
    ASSERT_EQ(post("FROM=a&MESSAGE=m").body, "finished");
    EXPECT_TRUE(otherThreadRead);
    EXPECT_TRUE(lineWasStored);
    EXPECT_EQ(heard, board->lines().last());
}

} // namespace
} // namespace velmaru::board
