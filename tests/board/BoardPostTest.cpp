/*
 * Checks single posts made through Board: how the name, mail and message fields are decoded,
 * signed with a trip, escaped and stored as six tab-separated fields (number, name, mail, message,
 * time, poster id); which posts the rules refuse and what a refusal leaves behind; the name and
 * mail cookies and how the form reads them back; the owner's own posting and pages; titles and
 * reset; and saving and loading the log, automatically or to a chosen file. Most tests reset the
 * board with a title first, since a post before that is refused.
 */
#include "board/BoardFixture.h"
#include "board/log/LogFile.h"
#include "board/posts/PosterId.h"
#include "core/Trip.h"

#include <QDir>

namespace velmaru::board {
namespace {

using BoardPostTest = BoardFixture;

// One parameter set: a form body and the name and message expected in fields 1 and 3 of the stored
// line; name also becomes the test's name.
struct StoredNameCase {
    const char* name;
    QByteArray body;
    QString storedName;
    QString storedMessage;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const StoredNameCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardPostNameTest : public BoardFixture, public testing::WithParamInterface<StoredNameCase> {};

TEST_P(BoardPostNameTest, StoresTheDecodedSignedAndEscapedFields) {
    board->reset(QStringLiteral("T"));
    const StoredNameCase& c = GetParam();
    ASSERT_EQ(post(c.body).body, "finished");
    const QStringList fields = lastLine();
    // A stored post always has six fields; fewer would make the indexes below meaningless.
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[1], c.storedName);
    EXPECT_EQ(fields[3], c.storedMessage);
}

// Cases: an empty FROM is replaced by the default handle, a trip mark typed into the name is
// stored as the hollow mark, and lowercase field names are accepted while markup is escaped and a
// CR LF becomes <br>.
INSTANTIATE_TEST_SUITE_P(
    Posts, BoardPostNameTest,
    testing::Values(StoredNameCase{"AnonymousGetsTheNoNameHandle", "FROM=&MESSAGE=hi",
                                   QStringLiteral("名無しさん"), QStringLiteral("hi")},
                    StoredNameCase{"TripMarkInANameBecomesHollow", "FROM=%E2%97%86dj&MESSAGE=hi",
                                   QStringLiteral("◇dj"), QStringLiteral("hi")},
                    StoredNameCase{
                        "MarkupIsStoredEscaped", "from=%3Cb%3E&message=%3Cscript%3Ex%3C%2Fscript%3E%0D%0Ay",
                        QStringLiteral("&lt;b&gt;"), QStringLiteral("&lt;script&gt;x&lt;/script&gt;<br>y")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BoardPostTest, TripHasTenCharacters) {
    board->reset(QStringLiteral("T"));
    // %23 decodes to '#', so the name carries a trip key after "dj".
    ASSERT_EQ(post("FROM=dj%23secret&MESSAGE=hi").body, "finished");
    const QString name = lastLine()[1];
    ASSERT_TRUE(name.startsWith(QStringLiteral("dj◆")));
    // Three characters for "dj" and the solid mark, then exactly ten produced from the key.
    EXPECT_EQ(name.size(), 3 + 10);
    EXPECT_EQ(name, applyTrip(QStringLiteral("dj#secret")));
}

TEST_F(BoardPostTest, AnonymousNameFollowsTheRules) {
    board->reset(QStringLiteral("T"));
    PostRules rules;
    // The rule's handle is escaped on storing like a typed name: '<', '>' and '&' become entities.
    rules.noNameHandle = QStringLiteral("<名無し>&");
    board->setRules(rules);
    ASSERT_EQ(post("FROM=&MESSAGE=hi").body, "finished");
    EXPECT_EQ(lastLine()[1], QStringLiteral("&lt;名無し&gt;&amp;"));
}

struct RuleCase {
    const char* name;
    PostRules rules;
    QByteArray body;
    bool accepted;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

PostRules requiring(bool name, bool mail, bool message) {
    PostRules rules;
    rules.requireName = name;
    rules.requireMail = mail;
    rules.requireMessage = message;
    return rules;
}

class BoardPostRuleTest : public BoardFixture, public testing::WithParamInterface<RuleCase> {};

// A refused post answers INVALID_WRITE, sets no cookies and leaves only the header line; an
// accepted one answers the finish page, sets two cookies and adds one line. checkOwnerPost must
// reach the same verdict under the same rules.
TEST_P(BoardPostRuleTest, RefusedPostsChangeNothing) {
    board->reset(QStringLiteral("T"));
    const RuleCase& c = GetParam();
    board->setRules(c.rules);
    const HttpReply reply = post(c.body);
    EXPECT_EQ(reply.body, c.accepted ? QByteArray("finished") : QByteArray("INVALID_WRITE"));
    EXPECT_EQ(reply.setCookies.size(), c.accepted ? 2 : 0);
    EXPECT_EQ(board->lines().size(), c.accepted ? 2 : 1);
    EXPECT_EQ(board->checkOwnerPost(c.body), c.accepted ? OwnerPostCheck::Fine : OwnerPostCheck::Refused);
}

// Default rules require only a message; with nothing required even an empty body is accepted.
INSTANTIATE_TEST_SUITE_P(
    Rules, BoardPostRuleTest,
    testing::Values(RuleCase{"MessageRequiredByDefault", PostRules{}, "FROM=a&MESSAGE=", false},
                    RuleCase{"MessageGiven", PostRules{}, "FROM=a&MESSAGE=m", true},
                    RuleCase{"NameRequiredBeforeTheAnonymousName", requiring(true, false, false), "MESSAGE=m",
                             false},
                    RuleCase{"MailRequired", requiring(false, true, false), "FROM=a&MESSAGE=m", false},
                    RuleCase{"MailGiven", requiring(false, true, false), "FROM=a&MAIL=x%40y&MESSAGE=m", true},
                    RuleCase{"NothingRequired", requiring(false, false, false), "", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BoardPostTest, CookiesCarryTheTypedNameAndMailBackIntoTheForm) {
    board->reset(QStringLiteral("T"));
    // The typed name holds ';', '=' and a space sent as '+', which the cookie carries
    // percent-encoded; an empty mail still sets a Mail cookie, with the value shown.
    const HttpReply reply = post("FROM=%E5%90%8D%3B+x%3D1&MAIL=&MESSAGE=m");
    ASSERT_EQ(reply.setCookies, (QList<QByteArray>{"From=%E5%90%8D%3B%20x%3D1; Path=/", "Mail=%7F; Path=/"}));

    const QByteArray cookies = "From=%E5%90%8D%3B%20x%3D1; Mail=%7F";
    // Reading the cookies back, the form gets the decoded name and an empty mail field, and a name
    // with markup is escaped before it enters the page.
    EXPECT_TRUE(page("", cookies).body.contains(QStringLiteral("<form write.cgi|名; x=1|>").toUtf8()));
    EXPECT_TRUE(page("", "From=%3Cb%3E").body.contains("<form write.cgi|&lt;b&gt;|>"));
}

TEST_F(BoardPostTest, PostBeforeTheBoardStartsIsRefusedButSetsCookies) {
    // Without a reset the board refuses the post, yet both cookies are still set and nothing is
    // stored.
    const HttpReply reply = post("FROM=a&MESSAGE=m");
    EXPECT_EQ(reply.body, "NOT_INIT");
    EXPECT_EQ(reply.setCookies.size(), 2);
    EXPECT_TRUE(board->isEmpty());
}

TEST_F(BoardPostTest, PostLineCarriesNumberTimeAndPosterId) {
    board->reset(QStringLiteral("T"));
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(post("FROM=a&MAIL=m%40x&MESSAGE=hi", QStringLiteral("10.0.0.7")).body, "finished");
    const QStringList fields = lastLine();
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0], QStringLiteral("1"));
    EXPECT_EQ(fields[2], QStringLiteral("m@x"));
    // The local clock reading is treated as if it were UTC and counted from 1970, which is how
    // field 4 is expected to store time; the 60-second window allows for the post's duration.
    const QDateTime local(before.date(), before.time(), Qt::UTC);
    const qint64 seconds = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).secsTo(local);
    EXPECT_GE(fields[4].toLongLong(), seconds);
    EXPECT_LE(fields[4].toLongLong(), seconds + 60);
    // The poster id depends on the address and today's date.
    EXPECT_EQ(fields[5], posterId(QStringLiteral("10.0.0.7"), QDate::currentDate()));
}

TEST_F(BoardPostTest, OwnerViewOfAnEmptyLogStillHasAPlaceForPosts) {
    // Even with no posts the owner page keeps the empty post container and a form with empty name
    // and mail.
    EXPECT_EQ(board->ownerPage({}, {}).html,
              QStringLiteral("<div id=\"eaches\"></div><form tavik://write/||>\r\n<foot>\r\n"));
}

TEST_F(BoardPostTest, OwnerPostOnAnEmptyLogBecomesTheHeader) {
    // The body's length of 46 includes a zero byte and the text after it, which must be ignored;
    // 1970-01-02 00:00 is stored as 86400 seconds.
    const Board::OwnerIdentity identity =
        board->ownerPost(QByteArray("FROM=%3CDJ%3E&MAIL=dj%40x&MESSAGE=hello\0ignored", 46),
                         QDateTime(QDate(1970, 1, 2), QTime(0, 0)));
    // The identity keeps the name as typed, while the stored header line and the title hold it
    // escaped.
    EXPECT_EQ(identity.name, QStringLiteral("<DJ>"));
    EXPECT_EQ(identity.mail, QStringLiteral("dj@x"));
    EXPECT_EQ(board->lines(), QStringList{QStringLiteral("0\t&lt;DJ&gt;\tdj@x\thello\t86400\tMASTER")});
    EXPECT_EQ(board->title(), QStringLiteral("&lt;DJ&gt;"));
}

TEST_F(BoardPostTest, OwnerPostLengthIsCheckedUpToTheFirstZeroByte) {
    // Eight bytes for "MESSAGE=" plus kMaxFormBody − 8 gives exactly kMaxFormBody, the longest
    // body allowed; one byte more is TooLong, but bytes after a zero byte are not counted.
    const QByteArray longest = "MESSAGE=" + QByteArray(kMaxFormBody - 8, 'x');
    EXPECT_EQ(board->checkOwnerPost(longest), OwnerPostCheck::Fine);
    EXPECT_EQ(board->checkOwnerPost(longest + "x"), OwnerPostCheck::TooLong);
    EXPECT_EQ(board->checkOwnerPost(longest + '\0' + "xxxx"), OwnerPostCheck::Fine);
}

TEST_F(BoardPostTest, OwnerViewHasDeleteLinksTheOwnersFormAndAPlaceForThePosts) {
    board->reset(QStringLiteral("Title"));
    addPosts(2);
    // The owner's name goes into the form escaped, as in the public page.
    const Board::OwnerPage owner = board->ownerPage(QStringLiteral("<me>"), QStringLiteral("m"));
    EXPECT_TRUE(
        owner.html.contains(QStringLiteral("<div id=\"eaches\"></div><form tavik://write/|&lt;me&gt;|m>")));
    ASSERT_EQ(owner.posts.size(), 2);
    // Posts come as separate blocks in log order, each with a delete link that carries its number.
    EXPECT_TRUE(owner.posts[0].startsWith(QStringLiteral("[1|a|m0|")));
    EXPECT_TRUE(owner.posts[1].contains(QStringLiteral("tavik://delete/2/")));
    EXPECT_TRUE(board->ownerPostBlock(board->lines()[2]).startsWith(QStringLiteral("[2|a|m1|")));
    // A line with nothing after its number yields no block at all.
    EXPECT_EQ(board->ownerPostBlock(QStringLiteral("3\t")), QString());
    // The public page carries none of the owner's links.
    EXPECT_FALSE(page("").body.contains("tavik://"));
}

TEST_F(BoardPostTest, TitleReplacesOrAddsTheHeaderAndResetStartsOver) {
    // On an empty log setTitle writes a header with placeholder fields; later it replaces only the
    // header, so the two posts stay, and reset drops them.
    board->setTitle(QStringLiteral("first"));
    EXPECT_EQ(board->lines(), QStringList{QStringLiteral("0\tfirst\tReserved\tReserved\t0\tID")});
    addPosts(2);
    board->setTitle(QStringLiteral("second"));
    EXPECT_EQ(board->title(), QStringLiteral("second"));
    EXPECT_EQ(board->lines().size(), 3);
    board->reset(QStringLiteral("third"));
    EXPECT_EQ(board->lines(), QStringList{QStringLiteral("0\tthird\tReserved\tReserved\t0\tID")});
}

TEST_F(BoardPostTest, AutomaticSavesGoToOneFileThatEqualsTheLog) {
    board->reset(QStringLiteral("T"));
    addPosts(2);
    // Deleting a post triggers another automatic save, and the file must then match the log
    // without the deleted post.
    board->deletePost(1);
    board->waitUntilSaved();
    const QStringList logs = QDir(logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const std::optional<LoadedLog> saved = loadLogFile(QDir(logFolder()).filePath(logs.first()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lines, board->lines());
}

TEST_F(BoardPostTest, NothingIsSavedWhenAutomaticSavingIsOff) {
    // Turned off before reset, so not even the reset's header reaches a file.
    board->setAutoSave(false);
    board->reset(QStringLiteral("T"));
    addPosts(1);
    board->waitUntilSaved();
    EXPECT_TRUE(QDir(logFolder()).entryList({QStringLiteral("*.log")}, QDir::Files).isEmpty());
}

TEST_F(BoardPostTest, LoadedLogRoundTripsAndBecomesTheAutomaticFile) {
    board->reset(QStringLiteral("タイトル"));
    addPosts(3);
    const QString path = file("kept.log");
    // Saved to a path of the test's choosing, outside the board's own folder.
    ASSERT_TRUE(board->saveLog(path));

    Board other(ProgramFolder::path());
    ASSERT_TRUE(other.loadLog(path));
    EXPECT_EQ(other.lines(), board->lines());
    EXPECT_EQ(other.title(), QStringLiteral("タイトル"));
    // After loading, automatic saves go to the loaded file, so deleting post 2 must rewrite it to
    // match.
    other.deletePost(2);
    other.waitUntilSaved();
    const std::optional<LoadedLog> saved = loadLogFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lines, other.lines());
    // Loading a missing file reports false.
    EXPECT_FALSE(other.loadLog(file("missing.log")));
}

} // namespace
} // namespace velmaru::board
