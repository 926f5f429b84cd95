/*
 * Checks TMemoryQueue as a FIFO of chunks, one per non-empty Write. Reads span chunks and release
 * the spent ones. Length counts bytes already read while TrueLength counts only unread ones. A
 * read on an empty queue waits ZeroQueueWait milliseconds once and then returns 0. On a full
 * queue, LimitForce chooses between evicting the oldest chunk and dropping the new data. The
 * constructor argument is that wait, so most tests pass 0.
 */
#include "audio/relay/MemoryQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

namespace {

using velmaru::TMemoryQueue;

void writeText(TMemoryQueue& queue, const std::string& text) {
    queue.Write(text.data(), static_cast<int>(text.size()));
}

// The buffer is sized for len and then shrunk to the count Read returns, so a short read yields a
// shorter string.
std::string readText(TMemoryQueue& queue, int len) {
    std::string text(static_cast<std::size_t>(len), '\0');
    text.resize(static_cast<std::size_t>(queue.Read(text.data(), len)));
    return text;
}

// A queue holding `count` one-byte chunks 0, 1, 2, ...
TMemoryQueue numberedQueue(int count, int limit, bool limitForce) {
    // The limit is set only after filling, so the fill itself is never trimmed.
    TMemoryQueue queue(0);
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(i);
        queue.Write(&byte, 1);
    }
    queue.setLimit(limit);
    queue.setLimitForce(limitForce);
    return queue;
}

std::vector<int> drain(TMemoryQueue& queue) {
    // Sized by TrueLength, so only the unread bytes are drained.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(queue.TrueLength()));
    bytes.resize(static_cast<std::size_t>(queue.Read(bytes.data(), static_cast<int>(bytes.size()))));
    return {bytes.begin(), bytes.end()};
}

// The range is inclusive of both ends: numbers(1, 99) has 99 values.
std::vector<int> numbers(int first, int last) {
    std::vector<int> values(static_cast<std::size_t>(last - first + 1));
    std::iota(values.begin(), values.end(), first);
    return values;
}

TEST(MemoryQueue, DefaultsWaitOnceAndHaveNoLimit) {
    const TMemoryQueue queue;
    EXPECT_EQ(queue.ZeroQueueWait(), 100);
    EXPECT_EQ(queue.Limit(), 0);
    EXPECT_TRUE(queue.LimitForce());
    EXPECT_EQ(queue.Count(), 0);
}

TEST(MemoryQueue, ReadAcrossChunksReleasesTheUsedOne) {
    TMemoryQueue queue(0);
    writeText(queue, "abcd");
    writeText(queue, "efghijkl");

    // The 4-byte chunk is fully used and released, and the second chunk keeps 2 unread bytes.
    EXPECT_EQ(readText(queue, 10), "abcdefghij");
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.TrueLength(), 2);
    EXPECT_EQ(readText(queue, 10), "kl");
}

TEST(MemoryQueue, ChunkReadToItsEndStaysUntilTheNextRead) {
    TMemoryQueue queue(0);
    writeText(queue, "abcd");

    EXPECT_EQ(readText(queue, 4), "abcd");
    // A chunk read exactly to its end is still counted, with nothing left to read.
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.TrueLength(), 0);

    writeText(queue, "ef");
    EXPECT_EQ(readText(queue, 2), "ef");
    // The next read released the spent "abcd" chunk, so only "ef" is counted.
    EXPECT_EQ(queue.Count(), 1);
}

TEST(MemoryQueue, LengthCountsReadBytesTrueLengthDoesNot) {
    TMemoryQueue queue(0);
    writeText(queue, "abcdef");
    writeText(queue, "gh");
    readText(queue, 3);

    // Of the 8 bytes written, 3 have been read, so 5 remain unread.
    EXPECT_EQ(queue.Length(), 8);
    EXPECT_EQ(queue.TrueLength(), 5);
}

TEST(MemoryQueue, EmptyWritesQueueNothing) {
    TMemoryQueue queue(0);
    queue.Write("x", 0);
    // Zero and negative lengths both add no chunk.
    queue.Write("x", -1);
    EXPECT_EQ(queue.Count(), 0);
}

TEST(MemoryQueue, ClearReleasesEverything) {
    TMemoryQueue queue(0);
    writeText(queue, "abc");
    writeText(queue, "def");
    queue.Clear();

    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Length(), 0);
    EXPECT_EQ(readText(queue, 4), "");
}

TEST(MemoryQueue, ReadOnEmptyQueueWaitsOnceThenGivesUp) {
    TMemoryQueue queue(100);
    char byte = 0;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(queue.Read(&byte, 1), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // The 90 ms lower bound allows for timer slack; the 2 s upper bound shows the read waits once
    // rather than retrying.
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(MemoryQueue, ShortReadReturnsWhatThereIs) {
    TMemoryQueue queue(1);
    writeText(queue, "abc");
    EXPECT_EQ(readText(queue, 8), "abc");
    // Unlike an exact-length read, a read asking for more than there is releases the chunk it
    // emptied.
    EXPECT_EQ(queue.Count(), 0);
}

struct FullQueueCase {
    const char* name;
    bool limitForce;
    int countAfterOneWrite;
    std::vector<int> contentAfterTwoWrites; // chunk numbers left; the writes carry 200 and 201
};

class MemoryQueueFull : public testing::TestWithParam<FullQueueCase> {};

TEST_P(MemoryQueueFull, WriteToAFullQueue) {
    const FullQueueCase& c = GetParam();
    // 100 chunks against a limit of 100 leaves the queue exactly full.
    TMemoryQueue queue = numberedQueue(100, 100, c.limitForce);

    const unsigned char first = 200;
    queue.Write(&first, 1);
    EXPECT_EQ(queue.Count(), c.countAfterOneWrite);

    const unsigned char second = 201;
    queue.Write(&second, 1);
    EXPECT_EQ(drain(queue), c.contentAfterTwoWrites);
}

std::vector<int> withLast(std::vector<int> values, int last) {
    values.push_back(last);
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    MemoryQueue, MemoryQueueFull,
    testing::Values(
        // Forced: the oldest chunk makes room but the data that found the queue full is lost.
        FullQueueCase{"DropsOldestThenQueues", true, 99, withLast(numbers(1, 99), 201)},
        FullQueueCase{"KeepsOldAndDropsNew", false, 100, numbers(0, 99)}),
    [](const testing::TestParamInfo<FullQueueCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
