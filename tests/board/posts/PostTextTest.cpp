#include "board/posts/PostText.h"

#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

struct PostTextCase {
    const char* raw;
    const char* stored;
};

class PostTextTest : public testing::TestWithParam<PostTextCase> {};

TEST_P(PostTextTest, StoresDecodedEscapedSingleLineText) {
    EXPECT_EQ(decodePostText(GetParam().raw), QString::fromUtf8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PostTextTest,
    testing::Values(PostTextCase{"a%0D%0Ab", "a<br>b"}, PostTextCase{"a%0Db%0Ac", "a<br>b<br>c"},
                    PostTextCase{"a%09b", "a\u3000b"}, PostTextCase{"hello+world%21", "hello world!"},
                    // The page is UTF-8, so its form posts UTF-8.
                    PostTextCase{"%E3%81%82%E3%81%84", "あい"},
                    // Markup typed by a poster is shown as text, never run in listeners' browsers.
                    PostTextCase{"%3Cscript%3Ealert(1)%3C%2Fscript%3E",
                                 "&lt;script&gt;alert(1)&lt;/script&gt;"},
                    PostTextCase{"%22%27%26", "&quot;&apos;&amp;"},
                    PostTextCase{"%3Cb%3E%0A", "&lt;b&gt;<br>"}, PostTextCase{"100%", "100%"},
                    PostTextCase{"%zz", "%zz"}));

} // namespace
} // namespace velmaru::board
