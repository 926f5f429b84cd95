#include "encoding/EncoderProcess.h"
#include "core/AudioBlock.h"
#include "encoding/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace velmaru;
using namespace std::chrono_literals;

namespace {

struct SplitCase {
    const char* name;
    QString line;
    QStringList arguments;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArgumentsTheChildSees) {
    EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLine,
    ::testing::Values(
        SplitCase{"Empty", QString(), {}}, SplitCase{"OnlySpaces", QStringLiteral(" \t "), {}},
        SplitCase{"Plain",
                  QStringLiteral("./encoder/lame -r -s 44100 -b 64 -"),
                  {QStringLiteral("./encoder/lame"), QStringLiteral("-r"), QStringLiteral("-s"),
                   QStringLiteral("44100"), QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("-")}},
        SplitCase{"RunsOfSpacesAndTrailingSpace",
                  QStringLiteral("  qaac  --cbr 96   --raw -opt "),
                  {QStringLiteral("qaac"), QStringLiteral("--cbr"), QStringLiteral("96"),
                   QStringLiteral("--raw"), QStringLiteral("-opt")}},
        SplitCase{"QuotesGroupSpaces",
                  QStringLiteral("\"/opt/my encoders/lame\" -b 64"),
                  {QStringLiteral("/opt/my encoders/lame"), QStringLiteral("-b"), QStringLiteral("64")}},
        SplitCase{"QuotesInsideAWord",
                  QStringLiteral("a\"b c\"d e"),
                  {QStringLiteral("ab cd"), QStringLiteral("e")}},
        SplitCase{"EmptyQuotesAreAnArgument",
                  QStringLiteral("x \"\" y"),
                  {QStringLiteral("x"), QString(), QStringLiteral("y")}},
        SplitCase{"UnclosedQuoteRunsToTheEnd",
                  QStringLiteral("a \"b c"),
                  {QStringLiteral("a"), QStringLiteral("b c")}}),
    [](const ::testing::TestParamInfo<SplitCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Everything the encoder hands back, gathered from its reader thread.
class Collector {
public:
    EncoderProcess::EncodedCallback sink() {
        return [this](const std::uint8_t* data, std::size_t bytes) {
            const std::lock_guard lock(FMutex);
            FBytes.insert(FBytes.end(), data, data + bytes);
        };
    }
    std::vector<std::uint8_t> bytes() const {
        const std::lock_guard lock(FMutex);
        return FBytes;
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::uint8_t> FBytes;
};

std::vector<std::uint8_t> patternBlock(int index) {
    std::vector<std::uint8_t> block(audio_block::kCaptureBytes);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(index) * 13);
    }
    return block;
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(EncoderProcess, CatReturnsEveryByteInOrder) {
    Collector collector;
    auto encoder = EncoderProcess::start(QStringLiteral("/bin/cat"), QString(), collector.sink());
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(encoder->running());

    std::vector<std::uint8_t> sent;
    for (int index = 0; index < 30; ++index) {
        const std::vector<std::uint8_t> block = patternBlock(index);
        ASSERT_TRUE(encoder->write(block.data(), block.size()));
        sent.insert(sent.end(), block.begin(), block.end());
    }
    EXPECT_FALSE(encoder->write(sent.data(), 3)) << "a partial frame is refused";
    encoder->stop();

    EXPECT_EQ(collector.bytes(), sent);
    EXPECT_FALSE(encoder->running());
    EXPECT_FALSE(encoder->write(sent.data(), audio_block::kBytesPerFrame)) << "no writes after stop";
    EXPECT_TRUE(processGone(encoder->pid()));
}

TEST(EncoderProcess, ProgramsThatCannotStartGiveNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto ignore = [](const std::uint8_t*, std::size_t) {};
    EXPECT_FALSE(EncoderProcess::start(QStringLiteral("./encoder/lame -b 64 -"), folder.path(), ignore));
    EXPECT_FALSE(EncoderProcess::start(QStringLiteral("/nonexistent/encoder"), QString(), ignore));
    EXPECT_FALSE(
        EncoderProcess::start(QStringLiteral("/bin/cat"), folder.filePath(QStringLiteral("absent")), ignore));
    EXPECT_FALSE(EncoderProcess::start(QStringLiteral("   "), QString(), ignore));
}

TEST(EncoderProcess, ChildThatExitsAtOnceIsNoticed) {
    auto encoder = EncoderProcess::start(QStringLiteral("/bin/true"), QString(),
                                         [](const std::uint8_t*, std::size_t) {});
    ASSERT_TRUE(encoder);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (encoder->running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(encoder->running());

    // Writing into the broken pipe neither blocks nor raises SIGPIPE.
    const std::vector<std::uint8_t> block = patternBlock(0);
    for (int index = 0; index < 20; ++index) {
        encoder->write(block.data(), block.size());
        std::this_thread::sleep_for(5ms);
    }
    encoder->stop();
    EXPECT_TRUE(processGone(encoder->pid()));
}

TEST(EncoderProcess, ChildThatNeverReadsLosesSoundBeyondFiveSecondsAndIsEnded) {
    auto encoder = EncoderProcess::start(QStringLiteral("/bin/sleep 30"), QString(),
                                         [](const std::uint8_t*, std::size_t) {});
    ASSERT_TRUE(encoder);

    const std::vector<std::uint8_t> block = patternBlock(0);
    int accepted = 0;
    const auto writing = std::chrono::steady_clock::now();
    for (int index = 0; index < 70; ++index) { // 7 s of sound
        accepted += encoder->write(block.data(), block.size()) ? 1 : 0;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - writing, 2s) << "write() must not wait for the child";
    // Five seconds fit into the queue, a little more into the pipe, the rest is dropped.
    EXPECT_GE(accepted, 50);
    EXPECT_LT(accepted, 60);
    EXPECT_TRUE(encoder->running());

    const auto stopping = std::chrono::steady_clock::now();
    encoder->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 15s);
    EXPECT_TRUE(processGone(encoder->pid()));
}

TEST(EncoderProcess, RunsInTheGivenWorkingDirectory) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Collector collector;
    auto encoder = EncoderProcess::start(QStringLiteral("/bin/pwd"), folder.path(), collector.sink());
    ASSERT_TRUE(encoder);
    encoder->stop();
    const std::vector<std::uint8_t> output = collector.bytes();
    const QString printed = QString::fromLocal8Bit(reinterpret_cast<const char*>(output.data()),
                                                   static_cast<qsizetype>(output.size()));
    EXPECT_EQ(printed.trimmed(), QDir(folder.path()).canonicalPath());
}

TEST(EncoderProcess, PriorityIsRaisedOnlyWithPrivilege) {
    auto encoder =
        EncoderProcess::start(QStringLiteral("/bin/cat"), QString(), [](const std::uint8_t*, std::size_t) {});
    ASSERT_TRUE(encoder);
    for (const bool high : {false, true}) {
        const bool raised = EncoderProcess::raisePriority(encoder->pid(), high);
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(encoder->pid()));
        ASSERT_EQ(errno, 0);
        if (raised) {
            EXPECT_EQ(nice, high ? -10 : -5);
        } else {
            EXPECT_EQ(nice, ::getpriority(PRIO_PROCESS, 0)) << "a refusal changes nothing";
        }
    }
}

} // namespace
