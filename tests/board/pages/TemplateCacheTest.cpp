/*
 * Tests how designs are found and how TemplateCache reads their sections. SetUp builds two designs
 * in a temporary folder. The CP932 one has CRLF keys, a backslash subfolder and no FOOT key. The
 * UTF-8 one has a lowercase key and an EACH file that does not exist yet. The tests select a .dsn
 * file and then ask for section texts. Texts are read lazily, cached until the next selectDesign,
 * and come back with CRLF line endings and a final CRLF.
 */
#include "board/pages/TemplateCache.h"
#include "board/pages/Designs.h"
#include "core/TextCodec.h"
#include "support/WriteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

class TemplateCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // Each design sits in its own subfolder, so findDesigns must search below the root.
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("classic/parts")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("modern")));
        // A design of the Shift-JIS era: CP932 text, a subfolder named with a backslash, no FOOT key.
        test::writeFile(path("classic/classic.dsn"),
                        "HEAD=parts\\head.html\r\nEACH=each.html\r\nFORM=form.html\r\n");
        test::writeFile(path("classic/parts/head.html"),
                        cp932::encode(QStringLiteral("<h1>$TITLE$ 掲示板</h1>\r\n")));
        // The lowercase "head" key is still read as HEAD, as the modern head text loading below
        // shows.
        test::writeFile(path("modern/modern.dsn"), "head=head.html\nEACH=missing.html\n");
        test::writeFile(path("modern/head.html"),
                        QStringLiteral("<h1>ようこそ</h1>\n<p>$LINKS$</p>").toUtf8());
    }

    // Paths are built with forward slashes under the temporary root, and these are the forms the
    // cache's own paths are compared against.
    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }

    QTemporaryDir root;
    TemplateCache cache;
};

TEST_F(TemplateCacheTest, FindsDesignsInSubfolders) {
    QStringList designs = findDesigns(root.path());
    designs.sort();
    EXPECT_EQ(designs, (QStringList{path("classic/classic.dsn"), path("modern/modern.dsn")}));
}

TEST_F(TemplateCacheTest, LoadsEachSectionFromTheSelectedDesignWithCrLfLines) {
    EXPECT_TRUE(cache.text(Section::Head).isEmpty()) << "no design selected yet";

    cache.selectDesign(path("classic/classic.dsn"));
    // The base is the design's folder with a trailing slash, so relative names in templates
    // resolve inside it.
    EXPECT_EQ(cache.base(), path("classic") + QLatin1Char('/'));
    EXPECT_EQ(cache.text(Section::Head), QStringLiteral("<h1>$TITLE$ 掲示板</h1>\r\n"));
    EXPECT_TRUE(cache.text(Section::Foot).isEmpty()) << "no key, empty section";

    // Changing the design drops the cached texts; the next use reads the new folder's files.
    cache.selectDesign(path("modern/modern.dsn"));
    // The LF-only file comes back with CRLF endings and a closing CRLF that the file lacked.
    EXPECT_EQ(cache.text(Section::Head), QStringLiteral("<h1>ようこそ</h1>\r\n<p>$LINKS$</p>\r\n"));
}

TEST_F(TemplateCacheTest, KeepsATextUntilTheDesignChangesAndRetriesAMissingFile) {
    cache.selectDesign(path("modern/modern.dsn"));
    const QString head = cache.text(Section::Head);
    test::writeFile(path("modern/head.html"), "edited");
    // The edit on disk is not seen, because the cached text is served until the design is selected
    // again.
    EXPECT_EQ(cache.text(Section::Head), head) << "loaded once per design selection";

    EXPECT_TRUE(cache.text(Section::Each).isEmpty());
    test::writeFile(path("modern/missing.html"), "<div>$MESSAGE$</div>");
    // A missing file leaves nothing cached, so the next request reads again and finds the file
    // written since.
    EXPECT_EQ(cache.text(Section::Each), QStringLiteral("<div>$MESSAGE$</div>\r\n"))
        << "missing file tried again";

    // Selecting the same design again still drops the cache, so the edited head is read now.
    cache.selectDesign(path("modern/modern.dsn"));
    EXPECT_EQ(cache.text(Section::Head), QStringLiteral("edited\r\n"));
}

} // namespace
} // namespace velmaru::board
