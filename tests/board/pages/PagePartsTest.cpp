/*
 * Tests the text builders for board pages. pageLinks builds the numbered jump links. pageHead,
 * postBlock and postForm fill $…$ placeholders in a design's templates for a listener or an owner.
 * postTimeText formats a post's stored seconds, and splitLogLine splits tab-separated log lines.
 * The placeholder cases run as one parameterised suite, each with a template, the expected page
 * text and a builder called on that template.
 */
#include "board/pages/PageParts.h"
#include "board/log/LogLine.h"
#include "support/ScopedEnvironment.h"

#include <QDateTime>
#include <QLocale>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

// Reads the link texts back out of the HTML: for each `">` it takes the text up to the next `<`,
// so `<a href="?1">1-</a>` gives "1-". The texts are joined with spaces and the trailing space is
// trimmed.
QString linkNumbers(int postCount) {
    QString numbers;
    const QString links = pageLinks(postCount);
    for (qsizetype at = links.indexOf(QStringLiteral("\">")); at >= 0;
         at = links.indexOf(QStringLiteral("\">"), at + 1))
        numbers += links.mid(at + 2, links.indexOf(QLatin1Char('<'), at) - at - 2) + QLatin1Char(' ');
    return numbers.trimmed();
}

TEST(PageLinksTest, StepIsATenthRoundedHalfToEvenAndTheFirstNumberMayRepeat) {
    // 100 posts give a step of exactly 10, so the links after 1 go up in tens.
    EXPECT_EQ(linkNumbers(100), QStringLiteral("1- 10- 20- 30- 40- 50- 60- 70- 80- 90- 最新50"));
    // 14 posts give a step of 1.4, which rounds to 1. The fixed first link "1-" is then followed
    // by a second "1-".
    EXPECT_EQ(linkNumbers(14), QStringLiteral("1- 1- 2- 3- 4- 5- 6- 7- 8- 9- 10- 11- 12- 最新50"));
    // 25 posts give 2.5, which rounds half to even down to 2.
    EXPECT_EQ(linkNumbers(25), QStringLiteral("1- 2- 4- 6- 8- 10- 12- 14- 16- 18- 20- 22- 最新50"));
    // 3.5 rounds up to the even 4.
    EXPECT_EQ(linkNumbers(35), QStringLiteral("1- 4- 8- 12- 16- 20- 24- 28- 32- 最新50"));
    // With 2 posts only the first link and the latest-50 link remain.
    EXPECT_EQ(pageLinks(2), QStringLiteral("<a href=\"?1\">1-</a> <a href=\"?-50\">最新50</a>"));
}

// One placeholder case. name becomes the gtest parameter name, so it must stay a valid identifier
// with no spaces. build receives templ and must return expected.
struct PlaceholderCase {
    const char* name;
    QString templ;
    QString expected;
    std::function<QString(const QString&)> build;
};

// Fields in order: number, name, mail, message, time in seconds, ID.
const QStringList kPost =
    splitLogLine(QStringLiteral("7\tTaro\ttaro@example.org\tHi<br>there\t3600\tAbCdEfGhIjK"));
// The empty mail field gives a bare name, and the non-numeric time checks that a bad value reads
// as zero seconds.
const QStringList kPostWithoutMail = splitLogLine(QStringLiteral("8\tHana\t\tYo\tnot-a-number\tMASTER"));

std::vector<PlaceholderCase> placeholderCases() {
    const QString time = postTimeText(QStringLiteral("3600"));
    const QString epoch = postTimeText(QStringLiteral("0"));
    return {
        {"ListenerHead", QStringLiteral("<title>$TITLE$</title>$BASE$[$LINKS$]"),
         QStringLiteral("<title>T</title>[<a href=\"?1\">1-</a> <a href=\"?-50\">最新50</a>]"),
         [](const QString& t) {
             // For a listener, $BASE$ becomes empty and 2 posts give the two links seen in the
             // expected text.
             return pageHead(t, QStringLiteral("T"), 2, Viewer::Listener, QStringLiteral("/d/"));
         }},
        {"OwnerHeadHasBaseAndNoLinks", QStringLiteral("$BASE$[$LINKS$]"),
         QStringLiteral("<base href=\"file:///d/x/\">[]"),
         [](const QString& t) {
             // The owner view gets a file base pointing at the design folder and no page links.
             return pageHead(t, QStringLiteral("T"), 2, Viewer::Owner, QStringLiteral("/d/x/"));
         }},
        // The head's placeholders are replaced one after another over the whole text.
        {"TitleHoldingLinksGetsThem", QStringLiteral("$TITLE$"),
         QStringLiteral("A <a href=\"?-50\">最新50</a>"),
         [](const QString& t) { return pageHead(t, QStringLiteral("A $LINKS$"), 1, Viewer::Listener, {}); }},
        {"ListenerPostWithMail", QStringLiteral("$NUM$|$NAME$|$MESSAGE$|$INFO$"),
         QStringLiteral("7|<a href=\"mailto:taro@example.org\">Taro</a>|Hi<br>there|") + time +
             QStringLiteral(" ID:AbCdEfGhIjK "),
         [](const QString& t) { return postBlock(t, kPost, Viewer::Listener, true); }},
        {"OwnerPostWithoutMailOrId", QStringLiteral("$NAME$|$INFO$"),
         QStringLiteral("Hana|") + epoch + QStringLiteral("  <a href=\"tavik://delete/8/\">削除</a>"),
         [](const QString& t) { return postBlock(t, kPostWithoutMail, Viewer::Owner, false); }},
        {"ShortLineCountsMissingFieldsEmpty", QStringLiteral("$NUM$|$NAME$|$MESSAGE$"),
         QStringLiteral("9|N|"),
         [](const QString& t) {
             // The trailing tab ends the line after the name, so the message field is missing and
             // fills in as empty.
             return postBlock(t, splitLogLine(QStringLiteral("9\tN\t")), Viewer::Listener, false);
         }},
        // A mail from an old log cannot end the attribute, and the link is always mailto:.
        {"MailCannotLeaveTheAttribute", QStringLiteral("$NAME$"),
         QStringLiteral("<a href=\"mailto:x%22 onclick=%22y\">N</a>"),
         [](const QString& t) {
             // The mail field holds quotes. They come out percent-encoded, so the href value
             // cannot be closed early.
             return postBlock(t, splitLogLine(QStringLiteral("1\tN\tx\" onclick=\"y\tm\t0\tI")),
                              Viewer::Listener, false);
         }},
        {"ListenerForm", QStringLiteral("$WRITECGI$|$COOKIE_FROM$|$COOKIE_MAIL$"),
         QStringLiteral("write.cgi|&lt;b&gt; &quot;x&quot;|m@x"),
         [](const QString& t) {
             // The remembered name is HTML-escaped in the form, while the mail here has nothing to
             // escape.
             return postForm(t, QStringLiteral("<b> \"x\""), QStringLiteral("m@x"), Viewer::Listener);
         }},
        {"OwnerForm", QStringLiteral("$WRITECGI$"), QStringLiteral("tavik://write/"),
         [](const QString& t) { return postForm(t, {}, {}, Viewer::Owner); }},
    };
}

// Empty fixture: each case carries all it needs through GetParam.
class PlaceholderTest : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, FillsTheTemplate) {
    EXPECT_EQ(GetParam().build(GetParam().templ), GetParam().expected);
}

// The name lambda gives each instance a readable suffix, such as
// Templates/PlaceholderTest.FillsTheTemplate/ListenerForm.
INSTANTIATE_TEST_SUITE_P(Templates, PlaceholderTest, testing::ValuesIn(placeholderCases()),
                         [](const testing::TestParamInfo<PlaceholderCase>& param) {
                             return param.param.name;
                         });

TEST(PostTimeTextTest, CountsSecondsFrom1970LocalAndTakesZeroForNonNumbers) {
    // A non-number gives the same text as zero seconds.
    EXPECT_EQ(postTimeText(QStringLiteral("x")), postTimeText(QStringLiteral("0")));
    EXPECT_NE(postTimeText(QStringLiteral("86400")), postTimeText(QStringLiteral("0")));
    // Minus 60 seconds lands one minute before midnight on the day before the start of the count.
    EXPECT_TRUE(postTimeText(QStringLiteral("-60")).contains(QStringLiteral("23:59")));
}

TEST(PostTimeTextTest, SummerTimeNeitherShiftsTheWallClockNorNamesAZone) {
    QString text;
    {
        // The environment change lasts only to the end of this block, and each tzset makes the C
        // library read TZ again.
        const test::ScopedEnvironment zone("TZ", QByteArray("America/New_York"));
        // 181 days plus 12 hours is 15681600 seconds. That falls within New York summer time, yet
        // the text must still show 12:00.
        tzset();
        // 1970-07-01 12:00 in the stored wall-clock seconds.
        text = postTimeText(QString::number(181 * 86400 + 12 * 3600));
    }
    // Run after the scope restores TZ, so later tests see the original zone.
    tzset();
    EXPECT_TRUE(text.contains(QLocale::system().toString(QTime(12, 0), QLocale::ShortFormat)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("EST")) || text.contains(QStringLiteral("EDT")))
        << text.toStdString();
}

TEST(LogLineTest, SplitsKeepingInnerEmptyFieldsAndDroppingTheFinalOne) {
    const auto fields = [](const QString& line) { return splitLogLine(line).join(QLatin1Char('|')); };
    // The header line splits into six fields.
    EXPECT_EQ(fields(headerLine(QStringLiteral("Board"))), QStringLiteral("0|Board|Reserved|Reserved|0|ID"));
    // The deleted line splits to its number alone, so its final empty field is dropped.
    EXPECT_EQ(fields(deletedLine(4)), QStringLiteral("4"));
    // The empty mail between name and text is an inner field, so it stays.
    EXPECT_EQ(fields(QStringLiteral("1\tN\t\tT")), QStringLiteral("1|N||T"));
}

} // namespace
} // namespace velmaru::board
