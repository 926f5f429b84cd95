#pragma once

#include "audio/graph/AudioSource.h"
#include "audio/graph/CaptureChannel.h"
#include "audio/graph/PlaybackStream.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

namespace velmaru {

// A sound input: a PulseAudio source, output monitors included.
struct CaptureDevice {
    std::string name; // stable identifier
    std::string description;
};

// A sound output: a PulseAudio sink, with the source that captures what it plays.
struct OutputDevice {
    std::string name;
    std::string description;
    std::string monitorSource;
    AudioFormat format; // the sink's own rate and channel count
};

// One libpulse threaded main loop with its context. Every stream shares it and keeps it alive, so
// streams always go before the context and the context before the main loop.
class PulseConnection {
public:
    // Connects to the server libpulse finds (PULSE_SERVER first) and waits up to `timeout`; never
    // starts a server.
    PulseConnection(const std::string& clientName, std::chrono::milliseconds timeout);
    // Must not run on the main-loop thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Holds the main-loop lock. Never take it on the main-loop thread (inside a stream callback).
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* FLoop;
    };

    // The members below need the lock.
    pa_context* context() const { return FContext; }
    // The loop's event sources; only with the lock held.
    pa_mainloop_api* api() const;
    bool ready() const;
    // Waits until `done` holds or `timeout` passes; true when `done` holds. Whatever `done` looks at
    // must call wake() when it changes.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits for an operation to finish, cancels it (so its callbacks never run late) if it did not,
    // and releases it. True when it finished.
    bool finish(pa_operation* operation, std::chrono::milliseconds timeout);
    // From main-loop callbacks: lets waiters look again.
    void wake();

private:
    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
};

// The program's link to the sound server: device lists, capture channels and playback streams.
// Without a reachable server it stays unconnected: empty lists, no streams.
class SoundServer {
public:
    explicit SoundServer(const std::string& clientName = "VelMaru",
                         std::chrono::milliseconds connectTimeout = std::chrono::seconds(3));
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // False also once the server went away.
    bool connected() const;
    // In the server's order.
    std::vector<CaptureDevice> captureDevices() const;
    std::vector<OutputDevice> outputDevices() const;

    // `device` empty = the server's default source. Null when it cannot be opened.
    std::unique_ptr<CaptureChannel> openCapture(const std::string& device,
                                                CaptureChannel::BlockCallback onBlock,
                                                CaptureOptions options = {}) const;
    // `device` empty = the server's default sink. Null when it cannot be opened.
    std::unique_ptr<PlaybackStream> openPlayback(std::shared_ptr<AudioSource> source,
                                                 const std::string& device = {}) const;

private:
    std::shared_ptr<PulseConnection> FConnection;
};

} // namespace velmaru
