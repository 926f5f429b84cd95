#pragma once

#include "board/http/HttpExchange.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velmaru::board {

// What a post must carry and how it is shown; the control panel sets them, the server threads read
// them.
struct PostRules {
    QString noNameHandle = QStringLiteral("名無しさん");
    bool requireName = false;
    bool requireMail = false;
    bool requireMessage = true;
    bool showId = true;
};

// The DJ's own post as checked before it is stored.
enum class OwnerPostCheck { Fine, TooLong, Refused };

// The board: its log, its design's templates and its rules under one lock, shared by the server's
// worker threads (listeners' pages and posts) and the main thread (the owner view and the control
// panel). Listeners' markup is escaped when a post is stored; owner actions exist only as methods
// here, never as requests.
class Board {
public:
    // programFolder ends with "/": the log folder is its "bbs/", the finish page
    // "bbs/template/finish.html".
    explicit Board(QString programFolder);
    ~Board();

    // Everything a listener asks over HTTP, in the board's dispatch order. Thread-safe.
    HttpReply answer(const HttpRequest& request);

    // Called on a server thread after a listener's post was stored and the lock released.
    void setNewPostListener(std::function<void(const QString& line)> listener);

    void setRules(const PostRules& rules);
    // Automatic saving after every change ("ログの自動保存"); only when the program folder is writable.
    void setAutoSave(bool on);
    void selectDesign(const QString& designPath); // empty: no design, every section empty
    QString designBase() const;                   // the design folder with a final "/"

    // Owner actions (main thread).
    OwnerPostCheck checkOwnerPost(const QByteArray& formBody) const;
    // Stores the post with the ID "MASTER" (on an empty log it becomes the header line); gives the
    // decoded name and mail to remember for the next owner post.
    struct OwnerIdentity {
        QString name;
        QString mail;
    };
    OwnerIdentity ownerPost(const QByteArray& formBody, const QDateTime& now);
    void deletePost(int number);
    void reset(const QString& title); // "初期化"
    void setTitle(const QString& title);
    // The log file becomes the board's log and its automatic file. False when it cannot be read.
    bool loadLog(const QString& path);
    [[nodiscard]] bool saveLog(const QString& path) const;
    // Automatic saves are written on a thread of their own; returns once those asked for so far are.
    void waitUntilSaved();

    bool isEmpty() const;
    QString title() const; // the header line's second field, empty without one
    QStringList lines() const;

    // The owner view: the page (head with the design folder as base, an empty <div id="eaches">, the
    // form with the remembered name and mail, and the footer) and, apart, every shown post's block
    // with its delete link, to be appended to "eaches": a page shown from memory holds at most 2 MB.
    struct OwnerPage {
        QString html;
        QStringList posts;
    };
    OwnerPage ownerPage(const QString& masterName, const QString& masterMail);
    // One post block of the owner view, for a line handed to the new-post listener.
    QString ownerPostBlock(const QString& line);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace velmaru::board
