#include "board/pages/Designs.h"
#include "board/pages/TemplateCache.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

const QString kTemplateFolder = QStringLiteral(VELMARU_SOURCE_DIR "/data/bbs/template");

// The pages are served as UTF-8 and posts are decoded as UTF-8: the shipped design must say so to
// browsers, post the fields the board reads, and fit a phone's screen.
TEST(StandardDesignTest, DeclaresUtf8AndPostsTheBoardsFields) {
    const QStringList designs = findDesigns(kTemplateFolder);
    ASSERT_EQ(designs.size(), 1);
    TemplateCache cache;
    cache.selectDesign(designs.first());

    const QString head = cache.text(Section::Head);
    for (const char* placeholder :
         {"<meta charset=\"utf-8\">", "<meta name=\"viewport\" content=\"width=device-width", "$TITLE$",
          "$BASE$", "$LINKS$"})
        EXPECT_TRUE(head.contains(QString::fromUtf8(placeholder))) << placeholder;
    // Placed after $BASE$, so that the owner view loads the stylesheet from the design folder.
    EXPECT_GT(head.indexOf(QStringLiteral("href=\"standard.css\"")), head.indexOf(QStringLiteral("$BASE$")));
    const QString each = cache.text(Section::Each);
    for (const char* placeholder : {"$NUM$", "$NAME$", "$MESSAGE$", "$INFO$"})
        EXPECT_TRUE(each.contains(QString::fromUtf8(placeholder))) << placeholder;
    const QString form = cache.text(Section::Form);
    for (const char* part : {"method=\"post\"", "accept-charset=\"utf-8\"", "action=\"$WRITECGI$\"",
                             "name=\"FROM\" value=\"$COOKIE_FROM$\"", "name=\"MAIL\" value=\"$COOKIE_MAIL$\"",
                             "name=\"MESSAGE\"", "type=\"submit\""})
        EXPECT_TRUE(form.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(cache.text(Section::Foot).contains(QStringLiteral("</html>")));

    // The owner view adds the posts' element itself: a second one in a template would take its posts.
    for (const Section section : {Section::Head, Section::Each, Section::Form, Section::Foot})
        EXPECT_FALSE(cache.text(section).contains(QStringLiteral("eaches")));
}

// The finish page is served for "/write.cgi", where the design's relative stylesheet does not resolve:
// it carries its own style and leads back to the board.
TEST(StandardDesignTest, FinishPageStandsAloneAndLeadsBack) {
    QFile file(kTemplateFolder + QStringLiteral("/finish.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    for (const char* part : {"<meta charset=\"utf-8\">", "<meta name=\"viewport\"", "content=\"3;URL=./\"",
                             "href=\"./\"", "<style>", "書き込みました"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(page.contains(QStringLiteral("<link")));
}

} // namespace
} // namespace velmaru::board
