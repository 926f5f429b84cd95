/*
 * Checks how a TThreadSyncs hub turns numbered messages into changes to a TSyncState: encoded
 * bytes go to open sinks, meter blocks fill a bounded queue, source levels follow the faders,
 * voice-chat bytes fill a queue, and wizard copies and a countdown update their fields. Some tests
 * call dispatch and see the effect at once on this thread; others post from another thread through
 * the static postCopy, post or sendQueueWrite and then pump the Qt event loop until the effect
 * shows. The fixture builds one hub over a state and controls it owns, with a callback saying
 * whether the internal page shows and one that collects thrown exceptions as their messages. The
 * last test checks that posting without a hub fails and that undelivered posts go away with the
 * hub.
 */
#include "audio/relay/ThreadSyncs.h"
#include "audio/relay/MessageNumbers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace velmaru;

namespace {

// Stands in for the server connection or the recording file: records what reaches it.
class RecordingSink : public EncodedSink {
public:
    // What isOpen reports; the first test leaves one sink closed and expects it to receive
    // nothing.
    bool open = true;
    // One-shot: the next write throws and clears the flag, so only a single block is lost and the
    // one after it is written.
    bool failNext = false;
    QByteArray received;

    bool isOpen() const override { return open; }
    void write(const std::uint8_t* data, std::size_t size) override {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("write failed");
        }
        received.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
};

// Builds a block of interleaved 16-bit samples, two bytes each: {1000, -3000, -200, 100} gives 8
// bytes, two stereo frames.
HeapBlock stereoBlock(std::initializer_list<std::int16_t> samples) {
    HeapBlock block = HeapBlock::uninitialised(samples.size() * 2);
    std::copy(samples.begin(), samples.end(), block.samples());
    return block;
}

// Pumps the Qt event loop in slices of up to 10 ms until done holds or 5 seconds pass; the
// caller's expectations then report a timeout as a failure instead of hanging.
void processPostedEvents(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class ThreadSyncsTest : public ::testing::Test {
protected:
    TSyncState state;
    MixerControls controls;
    bool internalPageShowing = true;
    std::vector<std::string> errors;
    // Rethrowing the exception_ptr inside try turns each handler failure into its what() text, so
    // tests can compare errors with plain strings.
    TThreadSyncs hub{state, controls, [this] { return internalPageShowing; },
                     [this](std::exception_ptr e) {
                         try {
                             std::rethrow_exception(e);
                         } catch (const std::exception& ex) {
                             errors.emplace_back(ex.what());
                         }
                     }};
};

} // namespace

TEST_F(ThreadSyncsTest, EncodedDataGoesToOpenSinksInArrivalOrder) {
    RecordingSink recording, connection;
    connection.open = false;
    state.Mp3Log = &recording;
    state.ServerConnection = &connection;

    // The bytes are posted from a thread other than the hub's, each postCopy copying one character
    // from a local that changes right after.
    std::thread encoder([] {
        for (char c = 'a'; c <= 'z'; ++c)
            TThreadSyncs::postCopy(msg::Mp3Encoding, &c, 1);
    });
    encoder.join();
    // Nothing reaches a sink until the event loop runs here; the wait ends once all 26 bytes have
    // arrived at the open sink.
    processPostedEvents([&] { return recording.received.size() == 26; });

    EXPECT_EQ(recording.received, QByteArray("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_TRUE(connection.received.isEmpty());
}

TEST_F(ThreadSyncsTest, FailedWriteIsReportedAndTheNextBlockGoesOn) {
    RecordingSink connection;
    connection.failNext = true;
    state.ServerConnection = &connection;
    // dispatch runs the handler at once, so the first write's exception reaches the error callback
    // before the second block is dispatched.
    hub.dispatch(msg::Mp3Encoding, HeapBlock::copyOf("lost", 4));
    hub.dispatch(msg::Mp3Encoding, HeapBlock::copyOf("next", 4));
    EXPECT_EQ(errors, std::vector<std::string>{"write failed"});
    EXPECT_EQ(connection.received, QByteArray("next"));

    // Nothing open: the bytes are dropped quietly.
    state.ServerConnection = nullptr;
    hub.dispatch(msg::Mp3Encoding, HeapBlock::copyOf("gone", 4));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ThreadSyncsTest, MeterQueueKeepsTheNewestThreeBlocks) {
    for (std::int16_t i = 1; i <= 4; ++i)
        hub.dispatch(msg::MeterBuffer, stereoBlock({i, i}));
    // The empty block must not enter the queue: had it been added, the front would hold 3 and the
    // back would have no byte to read.
    hub.dispatch(msg::MeterBuffer, HeapBlock());
    ASSERT_EQ(state.MeterQueue.size(), 3u);
    EXPECT_EQ(state.MeterQueue.front().bytes.data()[0], 2); // the oldest went first
    EXPECT_EQ(state.MeterQueue.back().bytes.data()[0], 4);
}

TEST_F(ThreadSyncsTest, SourceLevelsFollowTheFadersWhileTheInternalPageShows) {
    controls.liveFader = -500;
    hub.dispatch(msg::MeterBufferOfLive, stereoBlock({1000, -3000, -200, 100}));
    EXPECT_DOUBLE_EQ(state.AboutLive, 1000.0); // (1000 + 3000) / 2 * 0.5

    controls.voiceChatFader = -1000;
    hub.dispatch(msg::MeterBufferOfVoiceChat, stereoBlock({10, -32768, 5, 7}));
    EXPECT_DOUBLE_EQ(state.AboutVoiceChat, 32768.0);

    controls.loopbackFader = -250;
    hub.dispatch(msg::MeterBufferOfLoopback, stereoBlock({400, 0}));
    EXPECT_DOUBLE_EQ(state.AboutLoopback, 100.0);

    // With the callback now reporting the page hidden, meter blocks of every source must leave the
    // last levels unchanged.
    internalPageShowing = false;
    hub.dispatch(msg::MeterBufferOfLive, stereoBlock({9, 9}));
    hub.dispatch(msg::MeterBufferOfVoiceChat, stereoBlock({9, 9}));
    hub.dispatch(msg::MeterBufferOfLoopback, stereoBlock({9, 9}));
    EXPECT_DOUBLE_EQ(state.AboutLive, 1000.0);
    EXPECT_DOUBLE_EQ(state.AboutVoiceChat, 32768.0);
    EXPECT_DOUBLE_EQ(state.AboutLoopback, 100.0);
}

TEST_F(ThreadSyncsTest, VoiceChatSendIsCopiedBeforeItReturns) {
    // The sender overwrites its buffer right after sendQueueWrite returns, so the expected "voice"
    // can only come from a copy taken during the call.
    std::thread receiver([] {
        char bytes[] = "voice";
        TThreadSyncs::sendQueueWrite(bytes, 5);
        bytes[0] = 'X'; // the sender keeps and may reuse its buffer at once
    });
    processPostedEvents([&] { return state.VoiceChatQueue.TrueLength() == 5; });
    receiver.join();
    char out[5] = {};
    state.VoiceChatQueue.setZeroQueueWait(0);
    ASSERT_EQ(state.VoiceChatQueue.Read(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "voice");

    TThreadSyncs::sendQueueWrite("more", 4);
    TThreadSyncs::sendQueueWrite(nullptr, 0); // the link went down
    EXPECT_EQ(state.VoiceChatQueue.TrueLength(), 0);
}

TEST_F(ThreadSyncsTest, WizardCopyAndCountDown) {
    // A LiveCopy block is copied into RecordingData and its size kept: four samples make 8 bytes,
    // and sample 3 reads back as 4.
    hub.dispatch(msg::LiveCopy, stereoBlock({1, 2, 3, 4}));
    EXPECT_EQ(state.RecordingDataBytes, 8);
    EXPECT_EQ(reinterpret_cast<const std::int16_t*>(state.RecordingData.data())[3], 4);

    // A block four bytes larger than the capacity is cut down to kRecordingDataBytes rather than
    // rejected.
    hub.dispatch(msg::LiveCopy, HeapBlock::zeroed(TSyncState::kRecordingDataBytes + 4));
    EXPECT_EQ(state.RecordingDataBytes, static_cast<int>(TSyncState::kRecordingDataBytes));

    // Each CountDown, once delivered, lowers SyncCounter by one, so two posts take it from 2 to 0.
    state.SyncCounter = 2;
    TThreadSyncs::post(msg::CountDown);
    TThreadSyncs::post(msg::CountDown);
    processPostedEvents([&] { return state.SyncCounter == 0; });
    EXPECT_EQ(state.SyncCounter, 0);
}

TEST(ThreadSyncsLifetime, PostsWithoutAHubAreReleasedAndPendingOnesFreedWithIt) {
    // No hub exists yet, so postCopy reports false and nothing is queued.
    EXPECT_FALSE(TThreadSyncs::postCopy(msg::MeterBuffer, "abcd", 4));
    TSyncState state;
    MixerControls controls;
    {
        TThreadSyncs hub(state, controls, {}, {});
        EXPECT_TRUE(TThreadSyncs::postCopy(msg::MeterBuffer, "abcd", 4));
    } // never delivered: the sanitizer build would report the block if it leaked
    // Pumping after the hub is gone must deliver nothing: the posted meter block never reaches
    // MeterQueue.
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.MeterQueue.empty());
}
