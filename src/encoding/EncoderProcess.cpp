#include "encoding/EncoderProcess.h"

#include "core/AudioBlock.h"
#include "encoding/CommandLine.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace velmaru {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kQueueMs = 5000;
static_assert(EncoderProcess::kQueueBytes ==
              std::size_t{audio_block::kSampleRate} * kQueueMs / 1000 * audio_block::kBytesPerFrame);

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr auto kFlushBound = 2s;
constexpr auto kDrainBound = 5s;
// How long a worker blocked on the child looks away from the stop flags and deadlines.
constexpr int kPollMs = 100;
// How long an idle worker sleeps: new sound, the child's output and stop() all wake it sooner.
constexpr int kIdleMs = 1000;
// Pieces of output further apart than this belong to different blocks of sound.
constexpr int kGatherMs = 3;
// Grace periods of a child that outlives its input: to exit, then after SIGTERM, then after SIGKILL.
constexpr int kExitGraceMs = 1000;
constexpr int kTermGraceMs = 1000;
constexpr int kKillGraceMs = 2000;
// How long an encoder whose output ended is given to show its exit.
constexpr auto kEndLookMs = 500ms;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : FFd(fd) {}
    ~UniqueFd() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : FFd(other.release()) {}
    UniqueFd& operator=(UniqueFd&&) = delete;

    int get() const { return FFd; }
    int release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

// Both ends close on exec: the child only gets the ends the spawn actions place on 0 and 1.
std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool makeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// What the child gets: the pipes as its standard input and output, no standard error, the
// working directory, no other descriptor of ours, and default signal handling.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&FActions);
        ::posix_spawnattr_init(&FAttributes);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&FAttributes);
        ::posix_spawn_file_actions_destroy(&FActions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool prepare(int childStdin, int childStdout, const QByteArray& workingDir) {
        sigset_t noSignals;
        sigemptyset(&noSignals);
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        return ::posix_spawn_file_actions_adddup2(&FActions, childStdin, STDIN_FILENO) == 0 &&
               ::posix_spawn_file_actions_adddup2(&FActions, childStdout, STDOUT_FILENO) == 0 &&
               ::posix_spawn_file_actions_addopen(&FActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
               (workingDir.isEmpty() ||
                ::posix_spawn_file_actions_addchdir_np(&FActions, workingDir.constData()) == 0) &&
               ::posix_spawn_file_actions_addclosefrom_np(&FActions, STDERR_FILENO + 1) == 0 &&
               ::posix_spawnattr_setsigmask(&FAttributes, &noSignals) == 0 &&
               ::posix_spawnattr_setsigdefault(&FAttributes, &pipeSignal) == 0 &&
               ::posix_spawnattr_setflags(&FAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    // posix_spawn reports a program that cannot be executed (missing, not executable, a bad
    // working directory) as its result, so a failed start never leaves a half-started child.
    std::optional<pid_t> spawn(const QStringList& arguments) const {
        std::vector<QByteArray> encoded;
        encoded.reserve(static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments) {
            encoded.push_back(argument.toLocal8Bit());
        }
        std::vector<char*> argv;
        for (QByteArray& argument : encoded) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, argv.front(), &FActions, &FAttributes, argv.data(), environ) != 0) {
            return std::nullopt;
        }
        return pid;
    }

private:
    posix_spawn_file_actions_t FActions;
    posix_spawnattr_t FAttributes;
};

void nameThread(const char* name) {
    ::pthread_setname_np(::pthread_self(), name);
}

} // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::start(const QString& commandLine, const QString& workingDir,
                                                      EncodedCallback onEncoded, EndedCallback onEnded) {
    const QStringList arguments = splitCommandLine(commandLine);
    if (arguments.isEmpty()) {
        return nullptr;
    }
    std::optional<Pipe> input = makePipe();
    std::optional<Pipe> output = makePipe();
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!input || !output || wake.get() < 0 || !makeNonBlocking(input->writeEnd.get()) ||
        !makeNonBlocking(output->readEnd.get())) {
        return nullptr;
    }
    SpawnSetup setup;
    if (!setup.prepare(input->readEnd.get(), output->writeEnd.get(), QFile::encodeName(workingDir))) {
        return nullptr;
    }
    const std::optional<pid_t> pid = setup.spawn(arguments);
    if (!pid) {
        return nullptr;
    }
    const Channels channels{input->writeEnd.release(), output->readEnd.release(), wake.release()};
    return std::make_unique<EncoderProcess>(Key{}, *pid, QFileInfo(arguments.first()).fileName(), channels,
                                            std::move(onEncoded), std::move(onEnded));
}

bool EncoderProcess::raisePriority(pid_t pid, bool high) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), high ? -10 : -5) == 0;
}

EncoderProcess::EncoderProcess(Key, pid_t pid, QString name, Channels channels, EncodedCallback onEncoded,
                               EndedCallback onEnded)
    : FPid(pid), FName(std::move(name)), FChannels(channels), FOnEncoded(std::move(onEncoded)),
      FOnEnded(std::move(onEnded)),
      FQueue(AudioFormat{audio_block::kSampleRate, audio_block::kChannels}, kQueueMs) {
    FWriter = std::thread([this] { runWriter(); });
    FReader = std::thread([this] { runReader(); });
}

EncoderProcess::~EncoderProcess() {
    stop();
    ::close(FChannels.wakeFd);
}

bool EncoderProcess::write(const std::uint8_t* pcm, std::size_t bytes) {
    if (!FAccepting.load(std::memory_order_acquire) || FBroken.load(std::memory_order_acquire) ||
        bytes % audio_block::kBytesPerFrame != 0 || bytes > kQueueBytes - FQueue.queued()) {
        return false;
    }
    FQueue.put(pcm, bytes);
    // Never blocks: the counter of a non-blocking eventfd only saturates after 2^64 - 2 wake-ups.
    ::eventfd_write(FChannels.wakeFd, 1);
    return true;
}

bool EncoderProcess::running() const {
    if (FBroken.load(std::memory_order_acquire) || FReaped.load(std::memory_order_acquire)) {
        return false;
    }
    // WNOWAIT only looks: the child stays waitable for stop().
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void EncoderProcess::stop() {
    if (std::exchange(FStopped, true)) {
        return;
    }
    FAccepting.store(false, std::memory_order_release);
    FStopping.store(true, std::memory_order_release);
    ::eventfd_write(FChannels.wakeFd, 1);
    FWriter.join();
    FDraining.store(true, std::memory_order_release);
    FReader.join();
    reap();
}

void EncoderProcess::runWriter() {
    nameThread("velmaru-enc-w");
    // A child that stops reading makes the pipe write fail with EPIPE instead of signalling.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::size_t pending = 0;
    std::size_t offset = 0;
    std::optional<Clock::time_point> flushDeadline;
    while (!FBroken.load(std::memory_order_acquire)) {
        if (!flushDeadline && FStopping.load(std::memory_order_acquire)) {
            flushDeadline = Clock::now() + kFlushBound;
        }
        if (flushDeadline && Clock::now() >= *flushDeadline) {
            break;
        }
        if (offset == pending) {
            pending = FQueue.read(chunk.data(), chunk.size());
            offset = 0;
            if (pending == 0) {
                if (flushDeadline) {
                    break;
                }
                pollfd wake{FChannels.wakeFd, POLLIN, 0};
                if (::poll(&wake, 1, kIdleMs) > 0) {
                    eventfd_t ignored = 0;
                    ::eventfd_read(FChannels.wakeFd, &ignored);
                }
                continue;
            }
        }
        pollfd input{FChannels.stdinFd, POLLOUT, 0};
        const int ready = ::poll(&input, 1, kPollMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        if (ready < 0 || (input.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            FBroken.store(true, std::memory_order_release);
            break;
        }
        const ssize_t written = ::write(FChannels.stdinFd, chunk.data() + offset, pending - offset);
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            FBroken.store(true, std::memory_order_release);
        }
    }
    // End of input: an encoder flushes and exits.
    ::close(FChannels.stdinFd);
}

void EncoderProcess::runReader() {
    nameThread("velmaru-enc-r");
    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::optional<Clock::time_point> drainDeadline;
    while (true) {
        if (!drainDeadline && FDraining.load(std::memory_order_acquire)) {
            drainDeadline = Clock::now() + kDrainBound;
        }
        if (drainDeadline && Clock::now() >= *drainDeadline) {
            break;
        }
        pollfd output{FChannels.stdoutFd, POLLIN, 0};
        const int ready = ::poll(&output, 1, kIdleMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        const ssize_t got = ready > 0 ? ::read(FChannels.stdoutFd, chunk.data(), chunk.size()) : -1;
        if (got > 0) {
            FOnEncoded(chunk.data(), gatherBurst(chunk, static_cast<std::size_t>(got)));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The child closed its output: it has ended or can no longer deliver.
            FBroken.store(true, std::memory_order_release);
            if (!FDraining.load(std::memory_order_acquire) && FOnEnded)
                FOnEnded(endDescription());
            break;
        }
    }
    ::close(FChannels.stdoutFd);
}

// An encoder writes the frames of one block of sound in quick succession (LAME flushes each): what
// follows within kGatherMs joins the first piece, so each block's output is handed on once rather
// than frame by frame. Returns the bytes in `chunk`.
std::size_t EncoderProcess::gatherBurst(std::vector<std::uint8_t>& chunk, std::size_t filled) const {
    while (filled < chunk.size()) {
        pollfd output{FChannels.stdoutFd, POLLIN, 0};
        if (::poll(&output, 1, kGatherMs) <= 0)
            break;
        const ssize_t more = ::read(FChannels.stdoutFd, chunk.data() + filled, chunk.size() - filled);
        if (more <= 0)
            break; // the end or an error shows again at the next read
        filled += static_cast<std::size_t>(more);
    }
    return filled;
}

// A child's output ends a moment before its exit can be seen, so the exit is waited for briefly.
QString EncoderProcess::endDescription() const {
    const auto deadline = Clock::now() + kEndLookMs;
    siginfo_t info{};
    while (true) {
        info = {};
        // WNOWAIT only looks: the child stays waitable for stop().
        const bool seen = ::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                          info.si_pid != 0;
        if (seen || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(10ms);
    }
    if (info.si_pid == 0)
        return QStringLiteral("%1 closed its output").arg(FName);
    if (info.si_code == CLD_EXITED)
        return QStringLiteral("%1 exited with code %2").arg(FName).arg(info.si_status);
    return QStringLiteral("%1 was killed by signal %2").arg(FName).arg(info.si_status);
}

bool EncoderProcess::waitForExit(int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        const pid_t result = ::waitpid(FPid, nullptr, WNOHANG);
        // ECHILD: someone else reaped it (SIGCHLD ignored); it is gone either way.
        if (result == FPid || (result < 0 && errno != EINTR)) {
            FReaped.store(true, std::memory_order_release);
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

void EncoderProcess::reap() {
    if (waitForExit(kExitGraceMs)) {
        return;
    }
    ::kill(FPid, SIGTERM);
    if (waitForExit(kTermGraceMs)) {
        return;
    }
    ::kill(FPid, SIGKILL);
    waitForExit(kKillGraceMs);
}

} // namespace velmaru
