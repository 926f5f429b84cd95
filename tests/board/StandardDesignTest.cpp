#include "board/Designs.h"
#include "board/TemplateCache.h"

#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

// The pages are served as UTF-8 and posts are decoded as UTF-8: the shipped design must say so to
// browsers, and post the fields the board reads.
TEST(StandardDesignTest, DeclaresUtf8AndPostsTheBoardsFields) {
    const QStringList designs = findDesigns(QStringLiteral(VELMARU_SOURCE_DIR "/data/bbs/template"));
    ASSERT_EQ(designs.size(), 1);
    TemplateCache cache;
    cache.selectDesign(designs.first());

    const QString head = cache.text(Section::Head);
    for (const char* placeholder : {"<meta charset=\"utf-8\">", "$TITLE$", "$BASE$", "$LINKS$"})
        EXPECT_TRUE(head.contains(QString::fromUtf8(placeholder))) << placeholder;
    const QString each = cache.text(Section::Each);
    for (const char* placeholder : {"$NUM$", "$NAME$", "$MESSAGE$", "$INFO$"})
        EXPECT_TRUE(each.contains(QString::fromUtf8(placeholder))) << placeholder;
    const QString form = cache.text(Section::Form);
    for (const char* part :
         {"accept-charset=\"utf-8\"", "action=\"$WRITECGI$\"", "name=\"FROM\" value=\"$COOKIE_FROM$\"",
          "name=\"MAIL\" value=\"$COOKIE_MAIL$\"", "name=\"MESSAGE\""})
        EXPECT_TRUE(form.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(cache.text(Section::Foot).contains(QStringLiteral("</html>")));
}

} // namespace
} // namespace velmaru::board
