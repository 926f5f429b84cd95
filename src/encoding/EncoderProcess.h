#pragma once

#include "audio/graph/PushStream.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace velmaru {

// A command-line encoder running as a child process: raw 44.1 kHz stereo 16-bit PCM goes to its
// standard input, the encoded stream comes back from its standard output. The child runs without
// a shell, in the given working directory, with its standard error discarded.
//
// Feeding never blocks the caller: write() queues up to five seconds of sound and a writer thread
// hands it to the child, so a slow or stuck encoder only loses sound, never stalls the relay loop.
// A broken pipe must not end the program: the writer thread blocks SIGPIPE for itself (the signal
// of a pipe write goes to the writing thread), which leaves the rest of the process untouched.
class EncoderProcess {
    struct Key {
        explicit Key() = default;
    };
    // The descriptors the encoder owns: our ends of the child's pipes and the writer's wake-up.
    struct Channels {
        int stdinFd;
        int stdoutFd;
        int wakeFd;
    };

public:
    using EncodedCallback = std::function<void(const std::uint8_t* data, std::size_t bytes)>;
    // Says why: "lame exited with code 1", "lame was killed by signal 9".
    using EndedCallback = std::function<void(const QString& why)>;

    // 5000 ms of 44,100 Hz stereo 16-bit sound.
    static constexpr std::size_t kQueueBytes = 882000;

    // Starts `commandLine` (program and arguments split by splitCommandLine) in `workingDir` (empty:
    // the current one). `onEncoded` receives every chunk of the child's output on the reader
    // thread; `onEnded` is called there, once, when the child ends its output before stop() asked
    // it to (it died or was killed). Returns nullptr when the program cannot be started.
    static std::unique_ptr<EncoderProcess> start(const QString& commandLine, const QString& workingDir,
                                                 EncodedCallback onEncoded, EndedCallback onEnded = {});

    // Raises the priority of a running encoder so that it keeps up while the desktop is busy: the
    // "relief" setting asks for more. Needs privilege; false when refused.
    static bool raisePriority(pid_t pid, bool high);

    EncoderProcess(Key, pid_t pid, QString name, Channels channels, EncodedCallback onEncoded,
                   EndedCallback onEnded);
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Queues whole frames of PCM for the child and returns at once; false (nothing queued) when
    // the block does not fit into the queue, is not made of whole frames, or the encoder stops.
    // One producer thread only.
    bool write(const std::uint8_t* pcm, std::size_t bytes);

    // False once the child has exited or its pipes broke.
    bool running() const;
    pid_t pid() const { return FPid; }

    // Ends the encoding: flushes what is queued (at most about 2 s), closes the child's input, takes
    // its remaining output (at most about 5 s), then reaps it, terminating it if it lingers. Bounded
    // in time; called by the destructor too.
    void stop();

private:
    void runWriter();
    void runReader();
    std::size_t gatherBurst(std::vector<std::uint8_t>& chunk, std::size_t filled) const;
    void reap();
    bool waitForExit(int milliseconds);
    QString endDescription() const;

    const pid_t FPid;
    const QString FName; // the program's file name, for messages
    const Channels FChannels;
    EncodedCallback FOnEncoded;
    EndedCallback FOnEnded;
    PushStream FQueue;
    std::atomic<bool> FAccepting{true};
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FDraining{false};
    std::atomic<bool> FBroken{false};
    std::atomic<bool> FReaped{false};
    bool FStopped = false;
    std::thread FWriter;
    std::thread FReader;
};

} // namespace velmaru
