/*
 * Serves listeners' HTTP requests and carries out the owner's actions on one shared board log.
 * Board forwards each call to State, which keeps the log lines, templates, rules and save settings
 * under one recursive lock; each method holds it only while reading or changing them, and listener
 * pages are built afterwards from copies. Every change to the log asks the LogSaver for a save,
 * and the saver later calls saveSnapshot on its own thread to copy the log under the lock. Index 0
 * of the log is the header line, and each line's first field is its number.
 */
#include "board/Board.h"

#include "board/log/LogFile.h"
#include "board/log/LogLine.h"
#include "board/log/LogSaver.h"
#include "board/pages/BoardPage.h"
#include "board/pages/StaticFiles.h"
#include "board/pages/TemplateCache.h"
#include "board/posts/BoardCookies.h"
#include "board/posts/FormFields.h"
#include "board/posts/PostText.h"
#include "board/posts/PosterId.h"
#include "core/FormEncoding.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "core/Trip.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <mutex>
#include <utility>

namespace velmaru::board {
namespace {

// The DJ's own post is read up to this many bytes, as the owner view sends it.
constexpr qsizetype kMaxOwnerBody = 131072;

// Answers with the catalogue text for messageKey as UTF-8; the status defaults to 200, so a
// refused post still reaches the browser as an ordinary page.
HttpReply textReply(QStringView messageKey, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = message(messageKey).toUtf8();
    return reply;
}

// Seconds from 1970-01-01 00:00 to the local wall-clock time, as the log keeps post times.
qint64 localSecondsSince1970(const QDateTime& now) {
    // Reads now's date and time as if they were UTC, so the result counts local wall-clock seconds
    // rather than true epoch seconds: 1970-01-01 09:00 local time gives 32400 whatever the zone.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch.secsTo(QDateTime(now.date(), now.time(), Qt::UTC));
}

// False when any required field is empty; with requireMessage set, a post with an empty message
// fails whatever its name and mail hold.
bool passesRules(const PostFields& post, const PostRules& rules) {
    return !(rules.requireName && post.name.isEmpty()) && !(rules.requireMail && post.mail.isEmpty()) &&
           !(rules.requireMessage && post.message.isEmpty());
}

// Cuts at the first NUL byte or at kMaxOwnerBody bytes, whichever comes first: a 200000-byte body
// with no NUL keeps 131072 bytes, and one with a NUL at byte 10 keeps 10.
QByteArray ownerBody(const QByteArray& formBody) {
    const qsizetype zero = formBody.indexOf('\0');
    return formBody.left(zero < 0 ? kMaxOwnerBody : std::min(zero, kMaxOwnerBody));
}

} // namespace

struct Board::State {
    explicit State(QString folder)
        : programFolder(std::move(folder)), logFile(programFolder + QStringLiteral("bbs/")) {}

    // Everything below is guarded by the board lock; re-entrant, so that a method may call another.
    mutable std::recursive_mutex lock;
    const QString programFolder;
    QStringList log;
    TemplateCache templates;
    PostRules rules;
    bool autoSave = true;
    AutomaticLogFile logFile;
    LogEncoding encoding = LogEncoding::Cp932;
    std::function<void(const QString&)> newPostListener;
    // Last: destroyed first, writing what is still asked for.
    LogSaver saver{[this] { return saveSnapshot(); }};

    // The post's line; an empty FROM gets the anonymous name, decoded the same way.
    QString postLine(const FormFields& form, const QString& posterIdText, const QDateTime& now) const {
        // The stored form of the fields goes into the log; callers hand the typedPost form back to
        // the poster instead.
        PostFields post = storedPost(form);
        if (form.raw("FROM").isEmpty())
            post.name = decodePostText(formEncode(rules.noNameHandle.toUtf8()));
        // The number is the log's size before the append, so with a header and 5 posts the new
        // line is 6; the caller must hold the lock so no other append takes the same number.
        // Deleted posts keep their line, so numbers only restart after reset or load.
        return QStringList{QString::number(log.size()),
                           applyTrip(post.name),
                           post.mail,
                           post.message,
                           QString::number(localSecondsSince1970(now)),
                           posterIdText}
            .join(QLatin1Char('\t'));
    }

    // Only asks: the saver takes the log when it comes to write, outside every request's time.
    void saveAutomatically() {
        // Called with the lock held; it only requests, so no file is written while the lock is
        // held here.
        if (autoSave && ProgramFolder::writable())
            saver.requestSave();
    }

    std::optional<LogSaver::Snapshot> saveSnapshot() {
        // Runs on the saver's thread. autoSave and writability are checked again because they may
        // have changed since the request, and nullopt then writes nothing. The log text is taken
        // at this moment, so one write covers every change made before it.
        const std::lock_guard guard(lock);
        if (!autoSave || !ProgramFolder::writable())
            return std::nullopt;
        return LogSaver::Snapshot{logFile.path(QDateTime::currentDateTime()), logText(log), encoding};
    }

    HttpReply listenerPost(const HttpRequest& request) {
        const FormFields form(request.body);
        // Rules are checked on the stored fields, the same ones the log receives.
        if (!passesRules(storedPost(form), rules))
            return textReply(u"MSG_INVALID_BBS_WRITE");

        const PostFields typed = typedPost(form);
        HttpReply reply;
        // The cookies hold what the poster typed, so boardPage can pre-fill the form with it next
        // time; they are set even when the board turns out to be uninitialised.
        reply.setCookies = {setCookie("From", typed.name), setCookie("Mail", typed.mail)};
        const QDateTime now = QDateTime::currentDateTime();
        // Computed before locking, from the remote address and today's date.
        const QString id = posterId(request.remoteAddress, now.date());

        QString line;
        std::function<void(const QString&)> listener;
        {
            const std::lock_guard guard(lock);
            // A log without a header line has no board yet: the post is refused with status 200
            // and nothing is stored.
            if (log.isEmpty()) {
                reply.body = message(u"MSG_BBS_NOT_INIT").toUtf8();
                return reply;
            }
            line = postLine(form, id, now);
            log.append(line);
            saveAutomatically();
            // The listener is copied under the lock because setNewPostListener may replace it
            // meanwhile. It is called after release, so other server threads are not kept waiting
            // on the board while it runs.
            listener = newPostListener;
        }
        if (listener)
            listener(line);

        // If finish.html cannot be opened, the body stays empty even though the post is already
        // stored.
        QFile finish(programFolder + QStringLiteral("bbs/template/finish.html"));
        if (finish.open(QIODevice::ReadOnly))
            reply.body = readOpenedFile(finish);
        return reply;
    }

    HttpReply staticFile(const QString& relativePath, const QByteArray& contentType) {
        // Locked because selectDesign can change the template base at the same time.
        const std::lock_guard guard(lock);
        const std::optional<QByteArray> bytes = readStaticFile(templates.base(), relativePath);
        if (!bytes)
            return textReply(u"MSG_BBS_FILE_NOTFOUND", 404);
        HttpReply reply;
        reply.contentType = contentType;
        reply.body = *bytes;
        return reply;
    }

    HttpReply boardPage(const HttpRequest& request) {
        const FormPrefill prefill{cookieValue(request.cookieHeader, "From"),
                                  cookieValue(request.cookieHeader, "Mail")};
        PageTemplates texts;
        QStringList lines;
        bool showId = true;
        {
            const std::lock_guard guard(lock);
            // The templates are copied too, so a design change made meanwhile does not alter a
            // page that is being built.
            texts = pageTemplates(templates);
            // A list of its own, not a shared one: posts appended meanwhile never touch what the page
            // reads, and the page is written outside the lock, several at a time.
            lines = QStringList(log.cbegin(), log.cend());
            showId = rules.showId;
        }
        HttpReply reply;
        reply.body = listenerPage(texts, lines, request.query, showId, prefill).toUtf8();
        return reply;
    }
};

Board::Board(QString programFolder) : state_(std::make_unique<State>(std::move(programFolder))) {}

Board::~Board() = default;

HttpReply Board::answer(const HttpRequest& request) {
    // Oversize bodies get 413 before any path is looked at.
    if (request.bodyTooLarge || request.body.size() > kMaxFormBody)
        return textReply(u"MSG_BBS_TOO_LARGE", 413);
    if (request.path == "/write.cgi")
        return state_->listenerPost(request);
    // Answers plain "OK" without touching the board or its lock.
    if (request.path == "/test.cgi") {
        HttpReply reply;
        reply.contentType = "text/plain";
        reply.body = "OK";
        return reply;
    }
    // Any other path that has a static content type is served from the design folder; everything
    // else, whatever its query, gets the board page.
    const QString relativePath = confinedRelativePath(request.path);
    if (const std::optional<QByteArray> type = staticContentType(relativePath))
        return state_->staticFile(relativePath, *type);
    return state_->boardPage(request);
}

void Board::setNewPostListener(std::function<void(const QString& line)> listener) {
    const std::lock_guard guard(state_->lock);
    state_->newPostListener = std::move(listener);
}

void Board::setRules(const PostRules& rules) {
    const std::lock_guard guard(state_->lock);
    state_->rules = rules;
}

void Board::setAutoSave(bool on) {
    const std::lock_guard guard(state_->lock);
    state_->autoSave = on;
}

void Board::selectDesign(const QString& designPath) {
    const std::lock_guard guard(state_->lock);
    state_->templates.selectDesign(designPath);
}

QString Board::designBase() const {
    const std::lock_guard guard(state_->lock);
    return state_->templates.base();
}

OwnerPostCheck Board::checkOwnerPost(const QByteArray& formBody) const {
    // The body is cut at a NUL or at kMaxOwnerBody before its size is compared, so a post is
    // TooLong only if it is still over kMaxFormBody after cutting.
    const QByteArray body = ownerBody(formBody);
    if (body.size() > kMaxFormBody)
        return OwnerPostCheck::TooLong;
    const std::lock_guard guard(state_->lock);
    return passesRules(storedPost(FormFields(body)), state_->rules) ? OwnerPostCheck::Fine
                                                                    : OwnerPostCheck::Refused;
}

Board::OwnerIdentity Board::ownerPost(const QByteArray& formBody, const QDateTime& now) {
    const FormFields form(ownerBody(formBody));
    const std::lock_guard guard(state_->lock);
    // As for listeners, the number is log.size(): on an empty log this post takes index 0, the
    // header's place. The new-post listener is not called for owner posts.
    state_->log.append(state_->postLine(form, QString::fromUtf16(kOwnerPosterId), now));
    state_->saveAutomatically();
    // The typed fields, not the stored ones, go back, so the owner's next form is pre-filled with
    // what was typed.
    const PostFields typed = typedPost(form);
    return {typed.name, typed.mail};
}

void Board::deletePost(int number) {
    const QString wanted = QString::number(number);
    const std::lock_guard guard(state_->lock);
    // Only the first line whose number field matches is replaced, in place, so every later line
    // keeps its index and number. When nothing matches, nothing changes and no save is requested.
    for (QString& line : state_->log) {
        if (splitLogLine(line).value(0) == wanted) {
            line = deletedLine(number);
            state_->saveAutomatically();
            return;
        }
    }
}

void Board::reset(const QString& title) {
    const std::lock_guard guard(state_->lock);
    // Every post is dropped, so the next post is numbered 1.
    state_->log = QStringList{headerLine(title)};
    state_->saveAutomatically();
}

void Board::setTitle(const QString& title) {
    const std::lock_guard guard(state_->lock);
    // Unlike the other changes, this requests no save; the new title is written with the log's
    // next save.
    if (state_->log.isEmpty())
        state_->log.append(headerLine(title));
    else
        state_->log[0] = headerLine(title);
}

bool Board::loadLog(const QString& path) {
    // The file is read before the lock is taken, so server threads are not held up while it loads;
    // a failed read leaves the board as it was.
    std::optional<LoadedLog> loaded = loadLogFile(path);
    if (!loaded)
        return false;
    // The log being replaced reaches its own file first.
    state_->saver.waitUntilSaved();
    const std::lock_guard guard(state_->lock);
    state_->log = std::move(loaded->lines);
    state_->encoding = loaded->encoding;
    state_->logFile.adopt(path);
    return true;
}

bool Board::saveLog(const QString& path) const {
    // The file is written under the lock, so the lines and the encoding saved belong together;
    // server threads wait until it is done.
    const std::lock_guard guard(state_->lock);
    return saveLogFile(path, state_->log, state_->encoding);
}

void Board::waitUntilSaved() {
    state_->saver.waitUntilSaved();
}

bool Board::isEmpty() const {
    const std::lock_guard guard(state_->lock);
    return state_->log.isEmpty();
}

QString Board::title() const {
    const std::lock_guard guard(state_->lock);
    // Field 1 of the header line; empty when the log is empty or the header has fewer fields.
    return state_->log.isEmpty() ? QString() : splitLogLine(state_->log.first()).value(1);
}

QStringList Board::lines() const {
    const std::lock_guard guard(state_->lock);
    // A list of its own: the caller's copy never shares the buffer that posts append to.
    return QStringList(state_->log.cbegin(), state_->log.cend());
}

Board::OwnerPage Board::ownerPage(const QString& masterName, const QString& masterMail) {
    const std::lock_guard guard(state_->lock);
    // Unlike boardPage, the owner page is built while the lock is held.
    const PageTemplates texts = pageTemplates(state_->templates);
    return {ownerPageFrame(texts, state_->log, {masterName, masterMail}),
            ownerPostBlocks(texts, state_->log, state_->rules.showId)};
}

QString Board::ownerPostBlock(const QString& line) {
    const std::lock_guard guard(state_->lock);
    // The board:: qualifier calls the free function of this name, not this member.
    return board::ownerPostBlock(pageTemplates(state_->templates), line, state_->rules.showId);
}

} // namespace velmaru::board
