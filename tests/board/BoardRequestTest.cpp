/*
 * Sends whole HTTP requests to a board built by BoardFixture and checks the status, content type,
 * body and how many log lines it stores. Each request case first writes design files, a file
 * outside the design folder and a symbolic link into the fixture folder, then resets the board
 * with a title. The line count is expected to be one plus the posts stored, because the reset
 * leaves one line. The window cases add numbered posts and check which numbers a page query shows.
 * Fixed cases check deleted posts and the empty log.
 */
#include "board/BoardFixture.h"

#include <QFile>

namespace velmaru::board {
namespace {

struct RequestCase {
    const char* name;
    HttpRequest request;
    int status;
    QByteArray contentType;
    // For 200 HTML replies only a part is checked, because the template wraps the text; every
    // other reply is compared whole.
    QByteArray body; // the whole body, or for pages a part it contains
    // Posts the request should add to the log, on top of the line the reset leaves.
    int postsStored;
};

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

// The size must be at least 15, the length of the prefix, because the rest is padded with 'x';
// bodyOfSize(20) gives the prefix and five 'x'.
QByteArray bodyOfSize(qsizetype size) {
    QByteArray body = "FROM=a&MESSAGE=";
    return body + QByteArray(size - body.size(), 'x');
}

// The over-limit flag is set by hand here because no server reads the body; the refused case
// passes true, as a server marks a body kept one byte past kMaxFormBody.
HttpRequest requestFor(const QByteArray& path, const QByteArray& body = {}, bool tooLarge = false) {
    HttpRequest request;
    request.path = path;
    request.body = body;
    request.bodyTooLarge = tooLarge;
    request.remoteAddress = QStringLiteral("127.0.0.1");
    return request;
}

const QByteArray kHtml = "text/html; charset=utf-8";

// The climbing cases expect the design folder's x.png ("design"), not the "outside" copy one
// folder up, so '..' whether plain or %2e-encoded never leaves the design folder.
std::vector<RequestCase> requestCases() {
    return {
        {"BodyOfExactlyTheLimitIsPosted", requestFor("/write.cgi", bodyOfSize(kMaxFormBody)), 200, kHtml,
         "finished", 1},
        {"BodyOverTheLimitIsRefused", requestFor("/write.cgi", bodyOfSize(kMaxFormBody + 1), true), 413,
         kHtml, "TOO_LARGE", 0},
        {"PostPathInOtherLetterCaseGetsThePage", requestFor("/WRITE.CGI", "FROM=a&MESSAGE=b"), 200, kHtml,
         "<form write.cgi", 0},
        {"TestPathSaysOk", requestFor("/test.cgi"), 200, "text/plain", "OK", 0},
        {"ExtensionInCapitalsIsServed", requestFor("/img/PIC.PNG"), 200, "image/png", "picture", 0},
        {"ClimbingIsLookedUpInTheDesignFolder", requestFor("/../../x.png"), 200, "image/png", "design", 0},
        {"EncodedClimbingIsLookedUpInTheDesignFolder", requestFor("/%2e%2e/%2E%2E/x.png"), 200, "image/png",
         "design", 0},
        {"BackslashesSeparateFolders", requestFor("/..\\..\\img\\PIC.PNG"), 200, "image/png", "picture", 0},
        {"EncodedBackslashesSeparateFolders", requestFor("/img%5cPIC.PNG"), 200, "image/png", "picture", 0},
        {"SymbolicLinkOutOfTheFolderIsRefused", requestFor("/link.png"), 404, kHtml, "FILE_NOTFOUND", 0},
        {"MissingFileIsNotFound", requestFor("/none.css"), 404, kHtml, "FILE_NOTFOUND", 0},
        {"StyleSheetHasItsType", requestFor("/style.css"), 200, "text/css", "body{}", 0},
    };
}

class BoardRequestTest : public BoardFixture, public testing::WithParamInterface<RequestCase> {};

TEST_P(BoardRequestTest, AnswersInTheBoardsOrder) {
    const QString design = file("program/bbs/template/plain/");
    velmaru::test::writeFile(design + QStringLiteral("img/PIC.PNG"), "picture");
    velmaru::test::writeFile(design + QStringLiteral("x.png"), "design");
    velmaru::test::writeFile(design + QStringLiteral("style.css"), "body{}");
    velmaru::test::writeFile(file("program/bbs/x.png"), "outside");
    velmaru::test::writeFile(file("secret.png"), "secret");
    // The link points at a file outside the design folder, and the request for it must get 404
    // even though the target exists.
    ASSERT_TRUE(QFile::link(file("secret.png"), design + QStringLiteral("link.png")));
    board->reset(QStringLiteral("T"));

    const RequestCase& c = GetParam();
    const HttpReply reply = board->answer(c.request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.contentType, c.contentType);
    if (c.contentType == kHtml && c.status == 200)
        EXPECT_TRUE(reply.body.contains(c.body)) << reply.body.left(200).toStdString();
    else
        EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(board->lines().size(), 1 + c.postsStored);
}

INSTANTIATE_TEST_SUITE_P(Requests, BoardRequestTest, testing::ValuesIn(requestCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// first greater than last, as in 0 and -1, expects no post at all.
struct WindowCase {
    int posts;
    QByteArray query;
    int first;
    int last;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.posts << " posts, query \"" << c.query.toStdString() << '"';
}

using BoardPageTest = BoardFixture;

class BoardPageWindowTest : public BoardFixture, public testing::WithParamInterface<WindowCase> {};

TEST_P(BoardPageWindowTest, QueryChoosesThePosts) {
    const WindowCase& c = GetParam();
    board->reset(QStringLiteral("T"));
    addPosts(c.posts);
    QList<int> expected;
    for (int number = c.first; number <= c.last; ++number)
        expected.append(number);
    const QByteArray body = page(c.query).body;
    EXPECT_EQ(shownNumbers(body), expected);
    // The head and foot frame the page even when the window holds no posts.
    EXPECT_TRUE(body.startsWith("<head>T</head>"));
    EXPECT_TRUE(body.endsWith("<foot>\r\n"));
}

// With 150 posts: an empty query shows 1 to 100, "100" shows 100 to 150, "-50" shows the last
// fifty, 101 to 150, and "abc" is read like an empty query. A number too big for an int shows all
// ten posts, while 2147483647 starts past the last post and shows none.
INSTANTIATE_TEST_SUITE_P(Queries, BoardPageWindowTest,
                         testing::Values(WindowCase{10, "-50", 1, 10}, WindowCase{10, "5", 5, 10},
                                         WindowCase{150, "", 1, 100}, WindowCase{150, "100", 100, 150},
                                         WindowCase{150, "-50", 101, 150}, WindowCase{150, "abc", 1, 100},
                                         WindowCase{10, "99999999999", 1, 10},
                                         WindowCase{10, "2147483647", 0, -1}));

TEST_F(BoardPageTest, DeletedPostDisappearsAndLaterNumbersStay) {
    board->reset(QStringLiteral("T"));
    addPosts(5);
    board->deletePost(3);
    EXPECT_EQ(shownNumbers(page("").body), (QList<int>{1, 2, 4, 5}));
    // The owner page offers one delete link per remaining post, so the deleted post gets none.
    EXPECT_EQ(board->ownerPage({}, {}).posts.join(QString()).count(QStringLiteral("tavik://delete/")), 4);
    addPosts(1);
    // A new post is numbered 6: numbers are not reused after a deletion.
    EXPECT_EQ(lastLine().first(), QStringLiteral("6"));
    // Index 0 is the line the reset wrote, so index 3 is post 3, kept as its number and a tab so
    // that later numbers stay in place.
    EXPECT_EQ(board->lines()[3], QStringLiteral("3\t"));
}

TEST_F(BoardPageTest, EmptyLogShowsOnlyTheFormAndTheFooter) {
    // Without a reset there is no head, only the form and the footer.
    EXPECT_EQ(page("").body, "<form write.cgi||>\r\n<foot>\r\n");
}

} // namespace
} // namespace velmaru::board
