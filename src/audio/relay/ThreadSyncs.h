#pragma once

#include "audio/relay/HeapBlock.h"
#include "audio/relay/MixerControls.h"
#include "audio/relay/SyncState.h"

#include <QObject>
#include <exception>
#include <functional>
#include <vector>

namespace velmaru {

// The sync hub: worker threads post heap copies of sound or encoded bytes to it; its handlers run
// on the main thread in order of arrival, write encoded data to the recording and what the
// encoder's thread did not send itself to the server, queue meter blocks, compute source levels and
// count finished relay blocks. Each handler frees what it was given.
class TThreadSyncs : public QObject {
    Q_OBJECT

public:
    // Which pages are showing decides whether level messages are worked out at all.
    using Showing = std::function<bool()>;
    // 0x8080 to the main window: the failed write's error goes to the application error handler.
    using ErrorReport = std::function<void(std::exception_ptr)>;

    TThreadSyncs(TSyncState& state, const MixerControls& controls, Showing internalPageShowing,
                 ErrorReport errorProc);
    ~TThreadSyncs() override;

    struct Message {
        int number;
        HeapBlock block;
    };

    // From any thread. Posts to the one hub if it exists; otherwise the block is simply released and
    // false returned.
    static bool post(int message, HeapBlock block = {});
    static bool postCopy(int message, const void* data, std::size_t size) {
        return post(message, HeapBlock::copyOf(data, size));
    }

    // Messages a sender collects and posts together: the hub handles them in the order added, and the
    // main thread is woken once for all of them. While a batch lives, whatever its thread posts joins
    // it in turn (an in-process encoder's output, say); it posts the rest when it ends.
    // A batch of meter work only (meter copies, source levels, the block's acknowledgement) wakes
    // nobody: it waits until the meters take their next window (deliverMeterWork), or anything
    // else reaches the hub, or a few such batches have gathered.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        void add(int message, HeapBlock block = {});
        void addCopy(int message, const void* data, std::size_t size) {
            add(message, HeapBlock::copyOf(data, size));
        }
        bool empty() const { return FMessages.empty(); }
        // Posts what was added, as post() does, and starts afresh.
        bool post();

    private:
        std::vector<Message> FMessages;
        bool FMeterWorkOnly = true;
    };
    // 0x8020, sent synchronously by the voice-chat receiver: the bytes are copied into VoiceChatQueue
    // before this returns, so the sender keeps its buffer. No data clears the queue.
    static void sendQueueWrite(const void* data, int size);

    // Runs one message as its handler would; the event loop calls it for every posted message.
    void dispatch(int message, HeapBlock block);
    // On the main thread: handles every message already posted, in order, without waiting for the
    // event loop (the last encoded bytes of a stopped encoder, the relay's last acknowledgements).
    void deliverPosted();
    // On the main thread: handles the batches of meter work that wait, in order.
    void deliverMeterWork();

protected:
    bool event(QEvent* e) override;

private:
    void Mp3Encoding(const HeapBlock& block, bool toRecording, bool toServer);
    void MeterBuffer(HeapBlock block);
    void MeterBufferOfLive(const HeapBlock& block);
    void MeterBufferOfVoiceChat(const HeapBlock& block);
    void MeterBufferOfLoopback(const HeapBlock& block);
    static bool postAll(std::vector<Message> messages, bool meterWorkOnly = false);
    void QueueWrite(const void* data, int size);
    void LiveCopy(const HeapBlock& block);
    void CountDown();

    TSyncState& FState;
    const MixerControls& FControls;
    Showing FInternalPageShowing;
    ErrorReport FErrorProc;
};

} // namespace velmaru
