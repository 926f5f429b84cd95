// The board as a listener meets it: the shipped design served by the board's own server on
// 127.0.0.1, read and written with a headless Chromium that fills the form and presses its button.
#include "board/Board.h"
#include "board/http/BoardHttpServer.h"
#include "core/Trip.h"
#include "support/ChromiumPage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace velmaru::board {
namespace {

using test::ChromiumPage;
using test::scriptString;

class ListenerBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        if (ChromiumPage::program().isEmpty())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_TRUE(root.isValid());
        const QString shipped = QStringLiteral(VELMARU_SOURCE_DIR "/data/bbs/template/");
        const QString templates = root.filePath(QStringLiteral("bbs/template/"));
        ASSERT_TRUE(QDir().mkpath(templates + QStringLiteral("standard")));
        ASSERT_TRUE(
            QFile::copy(shipped + QStringLiteral("finish.html"), templates + QStringLiteral("finish.html")));
        const QDir design(shipped + QStringLiteral("standard"));
        for (const QString& name : design.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(design.filePath(name), templates + QStringLiteral("standard/") + name));

        board = std::make_unique<Board>(root.path() + QLatin1Char('/'));
        board->setAutoSave(false);
        board->selectDesign(templates + QStringLiteral("standard/standard.dsn"));
        board->reset(QStringLiteral("テスト"));
        ASSERT_TRUE(server.start(0, [this](const HttpRequest& request) { return board->answer(request); }))
            << server.startError().toStdString();
        boardUrl = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
        ASSERT_TRUE(browser.start()) << browser.error().toStdString();
    }

    // The value of a script expression in the page; the test fails where it has none.
    QJsonValue value(const QString& expression) {
        const std::optional<QJsonValue> result = browser.evaluate(expression);
        EXPECT_TRUE(result) << expression.toStdString() << ": " << browser.error().toStdString();
        return result.value_or(QJsonValue());
    }

    // Fills the form's fields as a listener types them, presses its button and sees the finish page.
    void post(const QJsonObject& fields) {
        const QString fill =
            QStringLiteral(
                "(() => { const form = document.forms[0];"
                " for (const [name, value] of Object.entries(%1)) form.elements[name].value = value;"
                " form.querySelector('[type=submit]').click(); return true; })()")
                .arg(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
        ASSERT_TRUE(browser.evaluateAndWaitForLoad(fill)) << browser.error().toStdString();
        EXPECT_EQ(value(QStringLiteral("document.title")).toString(), QStringLiteral("書き込みました"));
    }

    // Every post on the page as its name line's name and its text, as the listener reads them.
    QJsonArray shownPosts() {
        return value(QStringLiteral(
                         "[...document.querySelectorAll('.post')].map(post => ({"
                         " name: post.querySelector('.post-name').innerText,"
                         " text: post.querySelector('.post-text').innerText,"
                         " mailto: post.querySelector('.post-name a')?.getAttribute('href') ?? '' }))"))
            .toArray();
    }

    QString formValue(const char* field) {
        return value(QStringLiteral("document.forms[0].elements[%1].value")
                         .arg(scriptString(QString::fromUtf8(field))))
            .toString();
    }

    static QJsonObject shown(const QString& name, const QString& text, const QString& mailto = {}) {
        return {{QStringLiteral("name"), name},
                {QStringLiteral("text"), text},
                {QStringLiteral("mailto"), mailto}};
    }

    QTemporaryDir root;
    std::unique_ptr<Board> board;
    BoardHttpServer server; // stops before the board it answers from goes
    QString boardUrl;
    ChromiumPage browser;
};

TEST_F(ListenerBrowserTest, ListenerOnAPhoneReadsWritesAndIsRemembered) {
    ASSERT_TRUE(browser.emulatePhone(390, 844)) << browser.error().toStdString();
    ASSERT_TRUE(browser.open(boardUrl)) << browser.error().toStdString();
    EXPECT_EQ(value(QStringLiteral("document.title")).toString(), QStringLiteral("テスト"));
    // The page is laid out at the phone's width with nothing wider, and the design's stylesheet came
    // with it: the button spans the form as the text box does.
    EXPECT_EQ(value(QStringLiteral("window.innerWidth")).toInt(), 390);
    EXPECT_EQ(value(QStringLiteral("document.documentElement.scrollWidth")).toInt(), 390);
    EXPECT_TRUE(value(QStringLiteral(
                          "(() => { const form = document.forms[0];"
                          " const box = form.elements.MESSAGE.getBoundingClientRect().width;"
                          " const button = form.querySelector('[type=submit]').getBoundingClientRect().width;"
                          " return box > 300 && Math.abs(box - button) < 1; })()"))
                    .toBool());

    // Without a name: the anonymous name; the finish page fits the phone too and returns to the board
    // by itself.
    post({{QStringLiteral("MESSAGE"), QStringLiteral("はじめまして")}});
    EXPECT_EQ(value(QStringLiteral("document.documentElement.scrollWidth")).toInt(), 390);
    ASSERT_TRUE(browser.waitForLoad()) << browser.error().toStdString();
    EXPECT_EQ(value(QStringLiteral("location.href")).toString(), boardUrl);
    EXPECT_EQ(shownPosts(), QJsonArray{shown(QStringLiteral("名無しさん"), QStringLiteral("はじめまして"))});
    EXPECT_EQ(formValue("FROM"), QString());

    // With a name and a mail, in Japanese over two lines, characters beyond the basic plane too.
    const QString text = QStringLiteral("一行目：リクエスト〜♪\n二行目 𠮷野家");
    post({{QStringLiteral("FROM"), QStringLiteral("リスナー")},
          {QStringLiteral("MAIL"), QStringLiteral("sage")},
          {QStringLiteral("MESSAGE"), text}});
    ASSERT_TRUE(browser.open(boardUrl)) << browser.error().toStdString();
    EXPECT_EQ(shownPosts(),
              (QJsonArray{shown(QStringLiteral("名無しさん"), QStringLiteral("はじめまして")),
                          shown(QStringLiteral("リスナー"), text, QStringLiteral("mailto:sage"))}));
    // The cookies of the last post fill in the form on the next visit.
    EXPECT_EQ(formValue("FROM"), QStringLiteral("リスナー"));
    EXPECT_EQ(formValue("MAIL"), QStringLiteral("sage"));
}

TEST_F(ListenerBrowserTest, MarkupShowsAsTextAndKeysAsTrips) {
    ASSERT_TRUE(browser.open(boardUrl)) << browser.error().toStdString();
    const QString markup = QStringLiteral("<script>window.pwned=1</script><b>x</b>");
    post({{QStringLiteral("FROM"), QStringLiteral("dj#secret")}, {QStringLiteral("MESSAGE"), markup}});
    ASSERT_TRUE(browser.open(boardUrl)) << browser.error().toStdString();

    const QJsonArray posts = shownPosts();
    ASSERT_EQ(posts.size(), 1);
    const QString name = posts[0].toObject().value(QStringLiteral("name")).toString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("dj◆"))) << name.toStdString();
    EXPECT_EQ(name.size(), 3 + 10);
    EXPECT_EQ(name, applyTrip(QStringLiteral("dj#secret")));
    EXPECT_EQ(posts[0].toObject().value(QStringLiteral("text")).toString(), markup);
    EXPECT_EQ(value(QStringLiteral("typeof window.pwned")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(value(QStringLiteral("document.querySelectorAll('.post-text *').length")).toInt(), 0);
}

} // namespace
} // namespace velmaru::board
