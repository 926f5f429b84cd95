/*
 * Builds, for each test, a temporary program folder with a minimal design, a finish page and a
 * message catalogue, then a Board over it with that design selected. SetUp sets the global
 * ProgramFolder path and installs the catalogue before constructing the board; TearDown destroys
 * the board before uninstalling the catalogue. The helpers build HttpRequest values and pass them
 * straight to Board::answer with no server, and pick post numbers and log fields out of the
 * replies and lines.
 */
#pragma once

// A board over a program folder of the test's own: a design whose templates write each part as a
// short marked text, a finish page and a message catalogue whose texts are the keys' names.
#include "board/Board.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "support/WriteFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velmaru::board {

class BoardFixture : public testing::Test {
protected:
    // A failed ASSERT here ends SetUp early, and gtest then skips the test body.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program/bbs/template/plain/img")));
        // The design file maps the four page parts to the template files written next; each.html
        // prints a post as [number|name|message|info], the shape shownNumbers parses.
        velmaru::test::writeFile(file("program/bbs/template/plain/plain.dsn"),
                                 "HEAD=head.html\nEACH=each.html\nFORM=form.html\nFOOT=foot.html\n");
        velmaru::test::writeFile(file("program/bbs/template/plain/head.html"), "<head>$TITLE$</head>");
        velmaru::test::writeFile(file("program/bbs/template/plain/each.html"),
                                 "[$NUM$|$NAME$|$MESSAGE$|$INFO$]");
        velmaru::test::writeFile(file("program/bbs/template/plain/form.html"),
                                 "<form $WRITECGI$|$COOKIE_FROM$|$COOKIE_MAIL$>");
        velmaru::test::writeFile(file("program/bbs/template/plain/foot.html"), "<foot>");
        // Accepted posts answer with this page, which is why tests compare reply bodies to
        // "finished".
        velmaru::test::writeFile(file("program/bbs/template/finish.html"), "finished");
        velmaru::test::writeFile(file("program/Empty.ini"), "");
        // The folder path is process-wide, so it must be set before the write test and before the
        // board is built.
        ProgramFolder::setPath(file("program"));
        ASSERT_TRUE(ProgramFolder::runWriteTest());

        catalogue = MessageCatalogue::fromText(QStringLiteral(
            "MSG_BBS_TOO_LARGE=TOO_LARGE\nMSG_INVALID_BBS_WRITE=INVALID_WRITE\nMSG_BBS_NOT_INIT=NOT_INIT\n"
            "MSG_BBS_FILE_NOTFOUND=FILE_NOTFOUND\n"));
        // The catalogue is installed by address, so it must stay installed only while this
        // fixture's member lives; TearDown removes it.
        MessageCatalogue::install(&catalogue);

        board = std::make_unique<Board>(ProgramFolder::path());
        board->selectDesign(designFile());
    }

    void TearDown() override {
        // The board goes first, while the catalogue and folder it was built over still exist.
        board.reset();
        MessageCatalogue::install(nullptr);
    }

    QString file(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QString designFile() const { return file("program/bbs/template/plain/plain.dsn"); }
    // Automatic saves land in program/bbs, where the tests look for *.log files.
    QString logFolder() const { return file("program/bbs"); }

    HttpReply post(const QByteArray& body, const QString& address = QStringLiteral("192.168.1.10"),
                   const QByteArray& path = "/write.cgi") {
        HttpRequest request;
        request.path = path;
        request.body = body;
        request.remoteAddress = address;
        return board->answer(request);
    }

    HttpReply page(const QByteArray& query, const QByteArray& cookieHeader = {}) {
        HttpRequest request;
        request.path = "/";
        request.query = query;
        request.cookieHeader = cookieHeader;
        return board->answer(request);
    }

    // Each post carries its own message, m0, m1 and so on; a failed ASSERT here returns only from
    // this helper, not from the calling test.
    void addPosts(int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(post("FROM=a&MESSAGE=m" + QByteArray::number(i)).body, "finished");
    }

    // The post numbers a page shows, in order.
    static QList<int> shownNumbers(const QByteArray& page) {
        QList<int> numbers;
        // Captures the digits between '[' and the first '|', the number field of each post block.
        static const QRegularExpression block(QStringLiteral("\\[(\\d+)\\|"));
        for (const QRegularExpressionMatch& match : block.globalMatch(QString::fromUtf8(page)))
            numbers.append(match.captured(1).toInt());
        return numbers;
    }

    // The fields of the last log line.
    QStringList lastLine() const { return board->lines().last().split(QLatin1Char('\t')); }

    // Members are destroyed in reverse order, so the temporary folder is removed last, after the
    // board and the catalogue.
    QTemporaryDir root;
    MessageCatalogue catalogue;
    std::unique_ptr<Board> board;
};

} // namespace velmaru::board
