#pragma once

// A headless Chromium as a listener's browser in tests, driven over the DevTools protocol: one page
// is opened, scripts run in it, and the load of each next page is awaited. Commands and answers are
// JSON texts, each ended by a zero byte, over the browser's debugging pipe: it reads fd 3 and writes
// fd 4. Those are socket pairs rather than pipes, so that writing to a browser that has gone fails
// instead of killing the test with SIGPIPE. Every wait is bounded, and the browser is stopped and
// reaped with the object.
#include "services/control/UniqueFd.h"
#include "support/StopProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <optional>

namespace velmaru::test {

// Text as a script's string literal (a JSON string is one).
inline QString scriptString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

class ChromiumPage {
public:
    using Clock = std::chrono::steady_clock;

    // Long enough for a first start of the browser on a busy machine.
    static constexpr std::chrono::seconds kAnswerTimeout{20};

    // The browser's program, empty when it is not installed.
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    ChromiumPage() = default;
    ~ChromiumPage() { stop(); }
    ChromiumPage(const ChromiumPage&) = delete;
    ChromiumPage& operator=(const ChromiumPage&) = delete;

    // Starts the browser with a profile of its own and opens one page; false, with error(), when it
    // cannot.
    bool start() {
        if (!profile_.isValid())
            return fail(QStringLiteral("no temporary folder"));
        int commandEnds[2];
        int answerEnds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commandEnds) != 0)
            return fail(QStringLiteral("no socket pair"));
        UniqueFd childCommands(aboveStandardFds(commandEnds[0]));
        commands_ = UniqueFd(aboveStandardFds(commandEnds[1]));
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, answerEnds) != 0)
            return fail(QStringLiteral("no socket pair"));
        answers_ = UniqueFd(aboveStandardFds(answerEnds[0]));
        UniqueFd childAnswers(aboveStandardFds(answerEnds[1]));
        if (!childCommands.valid() || !childAnswers.valid() || !commands_.valid() || !answers_.valid())
            return fail(QStringLiteral("no descriptors"));

        // Runs in the child before the browser starts: dup2 leaves fds 3 and 4 open across exec,
        // while every other descriptor of the test closes there.
        const int commandFd = childCommands.get();
        const int answerFd = childAnswers.get();
        process_.setChildProcessModifier([commandFd, answerFd] {
            ::dup2(commandFd, 3);
            ::dup2(answerFd, 4);
        });
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(logPath());
        process_.start(program(),
                       {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--remote-debugging-pipe"),
                        QStringLiteral("--user-data-dir=") + profile_.filePath(QStringLiteral("profile")),
                        QStringLiteral("--no-first-run"), QStringLiteral("--disable-gpu"),
                        // Loopback only: no name resolves, so the browser's own services stay silent.
                        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                        QStringLiteral("about:blank")});
        if (!process_.waitForStarted(5000))
            return fail(QStringLiteral("chromium did not start: ") + process_.errorString());
        // The browser holds its ends now; without ours, a browser that ends is seen as the pipe's end.
        childCommands.reset();
        childAnswers.reset();

        const std::optional<QJsonObject> target =
            call(QStringLiteral("Target.createTarget"),
                 {{QStringLiteral("url"), QStringLiteral("about:blank")}}, Scope::Browser);
        if (!target)
            return false;
        const std::optional<QJsonObject> attached =
            call(QStringLiteral("Target.attachToTarget"),
                 {{QStringLiteral("targetId"), target->value(QStringLiteral("targetId"))},
                  {QStringLiteral("flatten"), true}},
                 Scope::Browser);
        if (!attached)
            return false;
        sessionId_ = attached->value(QStringLiteral("sessionId")).toString();
        return call(QStringLiteral("Page.enable")).has_value();
    }

    // Opens the address and waits for its page to load.
    bool open(const QString& url) {
        events_.clear();
        const std::optional<QJsonObject> navigated =
            call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
        if (!navigated)
            return false;
        if (navigated->contains(QStringLiteral("errorText")))
            return fail(url + QStringLiteral(": ") +
                        navigated->value(QStringLiteral("errorText")).toString());
        return waitForLoad();
    }

    // The value of a script expression in the page, a promise awaited; nullopt, with error(), when
    // it throws or no answer comes.
    std::optional<QJsonValue> evaluate(const QString& expression) {
        const std::optional<QJsonObject> answer =
            call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                      {QStringLiteral("returnByValue"), true},
                                                      {QStringLiteral("awaitPromise"), true}});
        if (!answer)
            return std::nullopt;
        if (answer->contains(QStringLiteral("exceptionDetails"))) {
            fail(QString::fromUtf8(QJsonDocument(answer->value(QStringLiteral("exceptionDetails")).toObject())
                                       .toJson(QJsonDocument::Compact)));
            return std::nullopt;
        }
        return answer->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }

    // Runs a script that leaves the page, such as a click on a submit button, and waits for the next
    // page to load.
    bool evaluateAndWaitForLoad(const QString& expression) {
        events_.clear();
        return evaluate(expression).has_value() && waitForLoad();
    }

    // Waits for the next page load, such as one the page asks for itself by a refresh.
    bool waitForLoad() {
        const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
        for (;;) {
            while (!events_.empty()) {
                const QJsonObject event = events_.front();
                events_.pop_front();
                if (event.value(QStringLiteral("method")) == QStringLiteral("Page.loadEventFired"))
                    return true;
            }
            if (!readMessage(deadline))
                return fail(QStringLiteral("no page loaded"));
        }
    }

    // Lays the page out as a phone of that size in CSS pixels does: the page's viewport declaration
    // decides its width.
    bool emulatePhone(int width, int height) {
        return call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                    {{QStringLiteral("width"), width},
                     {QStringLiteral("height"), height},
                     {QStringLiteral("deviceScaleFactor"), 3},
                     {QStringLiteral("mobile"), true}})
            .has_value();
    }

    QString error() const { return error_; }

private:
    enum class Scope { Browser, Page };

    // An answer, or a message larger than any page of a test, ends reading.
    static constexpr qsizetype kMaxMessage = 16 * 1024 * 1024;
    // Events nobody waits for are dropped beyond this many.
    static constexpr std::size_t kMaxEvents = 1000;

    static int aboveStandardFds(int fd) {
        // Numbers from 10 up, so that placing the child's ends on 3 and 4 overwrites none of them.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        ::close(fd);
        return moved;
    }

    QString logPath() const { return profile_.filePath(QStringLiteral("browser.log")); }

    bool fail(const QString& what) {
        QFile log(logPath());
        const QByteArray tail = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
        error_ =
            what + (tail.isEmpty() ? QString() : QStringLiteral("\nbrowser log: ") + QString::fromUtf8(tail));
        return false;
    }

    // Sends one command and waits for its answer's result; events that come meanwhile are kept.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                    Scope scope = Scope::Page) {
        const int id = nextId_++;
        QJsonObject command{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (scope == Scope::Page)
            command.insert(QStringLiteral("sessionId"), sessionId_);
        const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
        if (!send(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0', deadline)) {
            fail(method + QStringLiteral(": the browser takes no commands"));
            return std::nullopt;
        }
        for (;;) {
            const std::optional<QJsonObject> message = readMessage(deadline);
            if (!message) {
                fail(method + QStringLiteral(": no answer"));
                return std::nullopt;
            }
            if (message->value(QStringLiteral("id")).toInt(-1) != id)
                continue;
            if (message->contains(QStringLiteral("error"))) {
                fail(method + QStringLiteral(": ") +
                     QString::fromUtf8(QJsonDocument(message->value(QStringLiteral("error")).toObject())
                                           .toJson(QJsonDocument::Compact)));
                return std::nullopt;
            }
            return message->value(QStringLiteral("result")).toObject();
        }
    }

    bool send(const QByteArray& bytes, Clock::time_point deadline) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (!waitFor(commands_.get(), POLLOUT, deadline))
                return false;
            const ssize_t wrote =
                ::send(commands_.get(), bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                       MSG_NOSIGNAL | MSG_DONTWAIT);
            if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            sent += std::max<ssize_t>(wrote, 0);
        }
        return true;
    }

    // The next message from the browser; events are also kept for waitForLoad. nullopt when the
    // deadline passes or the browser has gone.
    std::optional<QJsonObject> readMessage(Clock::time_point deadline) {
        for (;;) {
            const qsizetype end = received_.indexOf('\0');
            if (end >= 0) {
                const QJsonObject message = QJsonDocument::fromJson(received_.left(end)).object();
                received_.remove(0, end + 1);
                if (message.contains(QStringLiteral("method"))) {
                    events_.push_back(message);
                    if (events_.size() > kMaxEvents)
                        events_.pop_front();
                }
                return message;
            }
            if (received_.size() > kMaxMessage || !waitFor(answers_.get(), POLLIN, deadline))
                return std::nullopt;
            char buffer[65536];
            const ssize_t got = ::recv(answers_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return std::nullopt;
            received_.append(buffer, std::max<ssize_t>(got, 0));
        }
    }

    static bool waitFor(int fd, short events, Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        return ready > 0 || (ready < 0 && errno == EINTR && waitFor(fd, events, deadline));
    }

    // Asks the browser to close, then ends it if it lingers.
    void stop() {
        if (process_.state() != QProcess::NotRunning && commands_.valid()) {
            const QJsonObject close{{QStringLiteral("id"), nextId_++},
                                    {QStringLiteral("method"), QStringLiteral("Browser.close")}};
            send(QJsonDocument(close).toJson(QJsonDocument::Compact) + '\0',
                 Clock::now() + std::chrono::seconds(2));
            process_.waitForFinished(5000);
        }
        stopProcess(process_);
    }

    QTemporaryDir profile_;
    UniqueFd commands_;
    UniqueFd answers_;
    QProcess process_;
    QByteArray received_;
    std::deque<QJsonObject> events_;
    int nextId_ = 1;
    QString sessionId_;
    QString error_;
};

} // namespace velmaru::test
