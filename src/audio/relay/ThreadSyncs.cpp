#include "audio/relay/ThreadSyncs.h"

#include "audio/relay/MessageNumbers.h"
#include "audio/relay/SanitizerHandOff.h"
#include "core/Levels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>

namespace velmaru {
namespace {

const QEvent::Type kHubEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One or more messages of one sender, handled one after another in the order they were added.
class HubEvent : public QEvent {
public:
    explicit HubEvent(std::vector<TThreadSyncs::Message> messages)
        : QEvent(kHubEventType), Messages(std::move(messages)) {}
    std::vector<TThreadSyncs::Message> Messages;
};

// The one hub, and how many posters are between reading it and handing it their event: the hub's
// destructor waits for them, so no event is ever posted to a freed hub.
std::atomic<TThreadSyncs*> activeHub{nullptr};
std::atomic<int> postersInFlight{0};

// Batches of meter work waiting for the main thread, newest first: posters push without a lock,
// the main thread takes them all at once.
struct WaitingBatch {
    std::vector<TThreadSyncs::Message> messages;
    WaitingBatch* next = nullptr;
};
std::atomic<WaitingBatch*> waitingBatches{nullptr};
std::atomic<int> waitingBatchCount{0};
// About half a second of relay blocks: more and the main thread is woken for them, so they never
// pile up while nobody takes the meters' windows.
constexpr int kMaxWaitingBatches = 5;

bool isMeterWork(int message) {
    return message == msg::MeterBuffer || message == msg::MeterBufferOfLive ||
           message == msg::MeterBufferOfVoiceChat || message == msg::MeterBufferOfLoopback ||
           message == msg::CountDown;
}

// The waiting batches, oldest first; the list is empty afterwards.
std::vector<std::unique_ptr<WaitingBatch>> takeWaitingBatches() {
    std::vector<std::unique_ptr<WaitingBatch>> batches;
    for (WaitingBatch* batch = waitingBatches.exchange(nullptr, std::memory_order_acquire); batch;) {
        WaitingBatch* next = batch->next;
        batches.emplace_back(batch);
        batch = next;
    }
    waitingBatchCount.fetch_sub(static_cast<int>(batches.size()));
    std::reverse(batches.begin(), batches.end());
    return batches;
}

} // namespace

TThreadSyncs::TThreadSyncs(TSyncState& state, const MixerControls& controls, Showing internalPageShowing,
                           ErrorReport errorProc)
    : FState(state), FControls(controls), FInternalPageShowing(std::move(internalPageShowing)),
      FErrorProc(std::move(errorProc)) {
    activeHub.store(this);
}

TThreadSyncs::~TThreadSyncs() {
    activeHub.store(nullptr);
    while (postersInFlight.load() > 0)
        std::this_thread::yield();
    // Waiting batches and the events still queued (by QObject's destructor) are dropped; each frees
    // its blocks.
    takeWaitingBatches();
}

// The batch being collected on this thread, if any: what the thread posts meanwhile joins it.
static thread_local TThreadSyncs::Batch* openBatch = nullptr;

bool TThreadSyncs::post(int message, HeapBlock block) {
    if (openBatch) {
        openBatch->add(message, std::move(block));
        return activeHub.load() != nullptr;
    }
    std::vector<Message> messages;
    messages.push_back({message, std::move(block)});
    return postAll(std::move(messages));
}

bool TThreadSyncs::postAll(std::vector<Message> messages, bool meterWorkOnly) {
    postersInFlight.fetch_add(1);
    TThreadSyncs* hub = activeHub.load();
    if (hub && !messages.empty() && meterWorkOnly && waitingBatchCount.load() < kMaxWaitingBatches) {
        auto batch = std::make_unique<WaitingBatch>();
        batch->messages = std::move(messages);
        batch->next = waitingBatches.load(std::memory_order_relaxed);
        while (!waitingBatches.compare_exchange_weak(batch->next, batch.get(), std::memory_order_release,
                                                     std::memory_order_relaxed)) {
        }
        waitingBatchCount.fetch_add(1);
        batch.release(); // owned by the list until the main thread takes it
    } else if (hub && !messages.empty()) {
        auto event = std::make_unique<HubEvent>(std::move(messages));
        markHandedOff(event.get());
        QCoreApplication::postEvent(hub, event.release());
    }
    postersInFlight.fetch_sub(1);
    return hub != nullptr;
}

TThreadSyncs::Batch::Batch() {
    if (!openBatch)
        openBatch = this;
}

TThreadSyncs::Batch::~Batch() {
    if (openBatch == this)
        openBatch = nullptr;
    post();
}

void TThreadSyncs::Batch::add(int message, HeapBlock block) {
    FMeterWorkOnly = FMeterWorkOnly && isMeterWork(message);
    FMessages.push_back({message, std::move(block)});
}

bool TThreadSyncs::Batch::post() {
    return postAll(std::exchange(FMessages, {}), std::exchange(FMeterWorkOnly, true));
}

void TThreadSyncs::sendQueueWrite(const void* data, int size) {
    postersInFlight.fetch_add(1);
    TThreadSyncs* hub = activeHub.load();
    if (hub) {
        if (QThread::currentThread() == hub->thread()) {
            hub->QueueWrite(data, size);
        } else {
            // The sender's buffer goes to the main thread and back, ordered by Qt's queue and semaphore.
            markHandedOff(hub);
            QMetaObject::invokeMethod(
                hub,
                [hub, data, size] {
                    takeHandedOff(hub);
                    hub->QueueWrite(data, size);
                    markHandedOff(hub);
                },
                Qt::BlockingQueuedConnection);
            takeHandedOff(hub);
        }
    }
    postersInFlight.fetch_sub(1);
}

bool TThreadSyncs::event(QEvent* e) {
    takeHandedOff(e);
    if (e->type() != kHubEventType)
        return QObject::event(e);
    deliverMeterWork(); // whatever waits arrived first
    for (Message& message : static_cast<HubEvent*>(e)->Messages)
        dispatch(message.number, std::move(message.block));
    return true;
}

void TThreadSyncs::deliverPosted() {
    deliverMeterWork();
    QCoreApplication::sendPostedEvents(this, kHubEventType);
}

void TThreadSyncs::deliverMeterWork() {
    for (const auto& batch : takeWaitingBatches())
        for (Message& message : batch->messages)
            dispatch(message.number, std::move(message.block));
}

void TThreadSyncs::dispatch(int message, HeapBlock block) {
    switch (message) {
    case msg::Mp3Encoding:
        Mp3Encoding(block, true, true);
        break;
    case msg::EncodedForRecording:
        Mp3Encoding(block, true, false);
        break;
    case msg::EncodedForServer:
        Mp3Encoding(block, false, true);
        break;
    case msg::MeterBuffer:
        MeterBuffer(std::move(block));
        break;
    case msg::MeterBufferOfLive:
        MeterBufferOfLive(block);
        break;
    case msg::MeterBufferOfVoiceChat:
        MeterBufferOfVoiceChat(block);
        break;
    case msg::MeterBufferOfLoopback:
        MeterBufferOfLoopback(block);
        break;
    case msg::LiveCopy:
        LiveCopy(block);
        break;
    case msg::CountDown:
        CountDown();
        break;
    default:
        break;
    }
    // The block is released when it goes out of scope here, on every path, unless the meter queue
    // took it.
}

void TThreadSyncs::Mp3Encoding(const HeapBlock& block, bool toRecording, bool toServer) {
    if (block.empty())
        return;
    try {
        if (toRecording && FState.Mp3Log && FState.Mp3Log->isOpen())
            FState.Mp3Log->write(block.data(), block.size());
        if (toServer && FState.ServerConnection && FState.ServerConnection->isOpen())
            FState.ServerConnection->write(block.data(), block.size());
    } catch (...) {
        // The failed block is lost; the next one is handled normally.
        if (FErrorProc)
            FErrorProc(std::current_exception());
    }
}

void TThreadSyncs::MeterBuffer(HeapBlock block) {
    if (block.empty())
        return;
    auto& queue = FState.MeterQueue;
    // A slow or hidden meter display must not make memory grow.
    while (queue.size() >= TSyncState::kMeterQueueBlocks)
        queue.pop_front();
    queue.push_back({std::move(block), 0});
}

void TThreadSyncs::MeterBufferOfLive(const HeapBlock& block) {
    if (!FInternalPageShowing || !FInternalPageShowing())
        return;
    const std::size_t samples = block.size() / 4 * 2; // whole stereo frames
    const int left = levels::peakOf(block.samples(), samples, 0, 2);
    const int right = levels::peakOf(block.samples(), samples, 1, 2);
    FState.AboutLive = (left + right) / 2.0 * -FControls.liveFader.load() / 1000.0;
}

void TThreadSyncs::MeterBufferOfVoiceChat(const HeapBlock& block) {
    if (!FInternalPageShowing || !FInternalPageShowing())
        return;
    const int peak = levels::peakOf(block.samples(), block.size() / 2, 0, 1);
    FState.AboutVoiceChat = peak * -FControls.voiceChatFader.load() / 1000.0;
}

void TThreadSyncs::MeterBufferOfLoopback(const HeapBlock& block) {
    if (!FInternalPageShowing || !FInternalPageShowing())
        return;
    const int peak = levels::peakOf(block.samples(), block.size() / 2, 0, 1);
    FState.AboutLoopback = peak * -FControls.loopbackFader.load() / 1000.0;
}

void TThreadSyncs::QueueWrite(const void* data, int size) {
    if (data)
        FState.VoiceChatQueue.Write(data, size);
    else
        FState.VoiceChatQueue.Clear();
}

void TThreadSyncs::LiveCopy(const HeapBlock& block) {
    // Capture blocks are about 17 kB; anything beyond 1 MiB is dropped. The buffer grows to the block on
    // the first copy (here, on the main thread) and is reused after that.
    const std::size_t bytes = std::min(block.size(), TSyncState::kRecordingDataBytes);
    if (bytes == 0)
        return;
    FState.RecordingData.assign(block.data(), block.data() + bytes);
    FState.RecordingDataBytes = static_cast<int>(bytes);
}

void TThreadSyncs::CountDown() {
    FState.SyncCounter.fetch_sub(1);
}

} // namespace velmaru
