#include "audio/graph/SoundServer.h"

#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>

namespace velmaru {

namespace {

// How long a reply of a running server may take.
constexpr std::chrono::milliseconds kReplyTimeout{3000};

void wakeOnStateChange(pa_context*, void* userdata) {
    static_cast<PulseConnection*>(userdata)->wake();
}

void wakeOnOperationChange(pa_operation*, void* userdata) {
    static_cast<PulseConnection*>(userdata)->wake();
}

struct Deadline {
    PulseConnection* connection;
    bool passed = false;
};

void onDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->passed = true;
    deadline->connection->wake();
}

void addSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    if (eol == 0)
        static_cast<std::vector<CaptureDevice>*>(userdata)->push_back(
            {info->name, info->description ? info->description : info->name});
}

void addSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    if (eol == 0)
        static_cast<std::vector<OutputDevice>*>(userdata)->push_back(
            {info->name, info->description ? info->description : info->name,
             info->monitor_source_name ? info->monitor_source_name : std::string(),
             AudioFormat{static_cast<int>(info->sample_spec.rate), info->sample_spec.channels}});
}

} // namespace

PulseConnection::PulseConnection(const std::string& clientName, std::chrono::milliseconds timeout)
    : FLoop(pa_threaded_mainloop_new()) {
    if (!FLoop)
        return;
    pa_threaded_mainloop_set_name(FLoop, "pulse-loop");
    FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), clientName.c_str());
    if (!FContext)
        return;
    pa_context_set_state_callback(FContext, wakeOnStateChange, this);
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(FLoop) < 0)
        return;
    const Lock lock(*this);
    waitUntil(
        [this] {
            return pa_context_get_state(FContext) == PA_CONTEXT_READY ||
                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext));
        },
        timeout);
}

PulseConnection::~PulseConnection() {
    if (!FLoop)
        return;
    if (FContext) {
        const Lock lock(*this);
        pa_context_set_state_callback(FContext, nullptr, nullptr);
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
    }
    // Joins the main-loop thread; harmless when it never started.
    pa_threaded_mainloop_stop(FLoop);
    pa_threaded_mainloop_free(FLoop);
}

PulseConnection::Lock::Lock(const PulseConnection& connection) : FLoop(connection.FLoop) {
    if (FLoop)
        pa_threaded_mainloop_lock(FLoop);
}

PulseConnection::Lock::~Lock() {
    if (FLoop)
        pa_threaded_mainloop_unlock(FLoop);
}

bool PulseConnection::ready() const {
    return FContext && pa_context_get_state(FContext) == PA_CONTEXT_READY;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done())
        return true;
    if (!FContext)
        return false;
    Deadline deadline{this};
    const auto usec =
        static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    pa_time_event* timer = pa_context_rttime_new(FContext, pa_rtclock_now() + usec, onDeadline, &deadline);
    if (!timer)
        return false;
    while (!done() && !deadline.passed)
        pa_threaded_mainloop_wait(FLoop);
    pa_threaded_mainloop_get_api(FLoop)->time_free(timer);
    return done();
}

bool PulseConnection::finish(pa_operation* operation, std::chrono::milliseconds timeout) {
    if (!operation)
        return false;
    pa_operation_set_state_callback(operation, wakeOnOperationChange, this);
    const bool finished =
        waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                  timeout) &&
        pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return finished;
}

pa_mainloop_api* PulseConnection::api() const {
    return pa_threaded_mainloop_get_api(FLoop);
}

void PulseConnection::wake() {
    pa_threaded_mainloop_signal(FLoop, 0);
}

SoundServer::SoundServer(const std::string& clientName, std::chrono::milliseconds connectTimeout)
    : FConnection(std::make_shared<PulseConnection>(clientName, connectTimeout)) {}

SoundServer::~SoundServer() = default;

bool SoundServer::connected() const {
    const PulseConnection::Lock lock(*FConnection);
    return FConnection->ready();
}

std::vector<CaptureDevice> SoundServer::captureDevices() const {
    std::vector<CaptureDevice> devices;
    const PulseConnection::Lock lock(*FConnection);
    if (!FConnection->ready() ||
        !FConnection->finish(pa_context_get_source_info_list(FConnection->context(), addSource, &devices),
                             kReplyTimeout))
        return {};
    return devices;
}

std::vector<OutputDevice> SoundServer::outputDevices() const {
    std::vector<OutputDevice> devices;
    const PulseConnection::Lock lock(*FConnection);
    if (!FConnection->ready() ||
        !FConnection->finish(pa_context_get_sink_info_list(FConnection->context(), addSink, &devices),
                             kReplyTimeout))
        return {};
    return devices;
}

std::unique_ptr<CaptureChannel> SoundServer::openCapture(const std::string& device,
                                                         CaptureChannel::BlockCallback onBlock,
                                                         CaptureOptions options) const {
    return CaptureChannel::open(FConnection, device, std::move(onBlock), std::move(options));
}

std::unique_ptr<PlaybackStream> SoundServer::openPlayback(std::shared_ptr<AudioSource> source,
                                                          const std::string& device) const {
    return PlaybackStream::open(FConnection, std::move(source), device);
}

} // namespace velmaru
