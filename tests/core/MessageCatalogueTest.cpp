#include "core/MessageCatalogue.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

MessageCatalogue loadFrom(const QByteArray& bytes) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Messages.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    MessageCatalogue catalogue;
    catalogue.load(path);
    return catalogue;
}

} // namespace

TEST(MessageCatalogue, LookUpFollowsTheFileRules) {
    const QByteArray file = cp932::encode(QStringLiteral("[Messages]\r\n"
                                                         "msg_confirm=確認\r\n"
                                                         "MSG_CONFIRM=二番目\n"
                                                         "MSG_ERROR =空白つき\r"
                                                         "MSG_ERROR=エラー\r\n"
                                                         "MSG_TWO=a=b\n"
                                                         "MSG_LF=一行目\\n二行目\n"
                                                         "MSG_SPACE= 前後に空白 \r\n"));
    const MessageCatalogue catalogue = loadFrom(file);
    const struct {
        const char16_t* key;
        QString text;
    } cases[] = {
        {u"MSG_CONFIRM", QStringLiteral("確認")},       // letter case ignored, first line wins
        {u"MSG_ERROR", QStringLiteral("エラー")},       // "MSG_ERROR " is another name
        {u"MSG_TWO", QStringLiteral("a=b")},            // everything after the first "="
        {u"MSG_LF", QStringLiteral("一行目\\n二行目")}, // no escapes expanded
        {u"MSG_SPACE", QStringLiteral(" 前後に空白 ")}, // nothing trimmed
        {u"MSG_MISSING", QString()},
        {u"[Messages]", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.lookup(QStringView(c.key)), c.text) << QString::fromUtf16(c.key).toStdString();
}

TEST(MessageCatalogue, MissingFileAndForeignEncodingNeverFail) {
    MessageCatalogue missing;
    missing.load(QStringLiteral("/nonexistent/Messages.ini"));
    EXPECT_EQ(missing.lookup(u"MSG_CONFIRM"), QString());

    // UTF-8 text is decoded as Shift-JIS all the same: garbled, but the key still answers.
    const MessageCatalogue utf8 = loadFrom(QStringLiteral("MSG_NOTIFY=お知らせ\xff").toUtf8() + "\xff\x81");
    EXPECT_FALSE(utf8.lookup(u"MSG_NOTIFY").isEmpty());
}

TEST(MessageCatalogue, ShippedCatalogueHasEveryKey) {
    MessageCatalogue shipped;
    shipped.load(QStringLiteral(VELMARU_SOURCE_DIR "/data/Messages.ini"));
    for (const char16_t* key : {u"MSG_ACMNOTSELECT",
                                u"MSG_ALREADY_START",
                                u"MSG_BBS_FILE_NOTFOUND",
                                u"MSG_BBS_NEED_INIT",
                                u"MSG_BBS_NOT_INIT",
                                u"MSG_BBS_OPEN_ERROR",
                                u"MSG_BBS_OPEN_OK",
                                u"MSG_BBS_TOO_LARGE",
                                u"MSG_CANT_SAVE",
                                u"MSG_CHANGE",
                                u"MSG_CONFIRM",
                                u"MSG_CONFIRM_EXIT",
                                u"MSG_CONFIRM_EXIT2",
                                u"MSG_ENTER_MOUNTPOINT",
                                u"MSG_ERROR",
                                u"MSG_HIGH_BITRATE",
                                u"MSG_INPUTNG",
                                u"MSG_INPUTOK",
                                u"MSG_INVALID_BBS_OWNER_WRITE",
                                u"MSG_INVALID_BBS_OWNER_WRITE_OVER",
                                u"MSG_INVALID_BBS_WRITE",
                                u"MSG_INVALID_BITRATE",
                                u"MSG_INVALID_QUERY",
                                u"MSG_INVALID_ROUTER_SERVICE",
                                u"MSG_LEAVE_MOUNTPOINT",
                                u"MSG_NEED_PRESET_NAME",
                                u"MSG_NEWSOFT",
                                u"MSG_NOTFOUNDACM",
                                u"MSG_NOTIFY",
                                u"MSG_NOTNEW",
                                u"MSG_SAVE_COMPLETE",
                                u"MSG_STREAMSAVE_NOTFOUND",
                                u"MSG_TIME_FORMAT",
                                u"MSG_TWEETTEMPLATE",
                                u"MSG_TWEETTEMPLATE_NOW",
                                u"MSG_TWEETTEMPLATE_YET",
                                u"MSG_VERSION",
                                u"MSG_VERSIONNEXT"}) {
        const QString text = shipped.lookup(QStringView(key));
        EXPECT_FALSE(text.isEmpty()) << QString::fromUtf16(key).toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << QString::fromUtf16(key).toStdString();
    }
}
