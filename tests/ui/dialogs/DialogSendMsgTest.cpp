#include "ui/dialogs/DialogSendMsg.h"
#include "support/Controls.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;
using velmaru::test::control;

namespace {

class DialogSendMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.setTell([this](const QString& title, const QString& text, bool failed) {
            told << title + QLatin1Char('|') + text;
            failures << failed;
        });
        dialog.show();
    }

    void send(const QString& note) {
        control<QPlainTextEdit>(&dialog, "Memo1")->setPlainText(note);
        control<QPushButton>(&dialog, "BitBtn1")->click();
    }

    int status = 200;
    test::LocalHttpServer server{[this](const test::HttpRequestSeen&) {
        test::HttpResponse response;
        response.status = status;
        return response;
    }};
    test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::MakerWebHost, server.port())};
    TDialogSendMsg dialog;
    QStringList told;
    QList<bool> failures;
};

} // namespace

TEST_F(DialogSendMsgTest, SendsTheNoteThenSaysSoAndCloses) {
    send(QStringLiteral("こんにちは"));
    ASSERT_TRUE(test::waitUntil([this] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{QStringLiteral("送達|送信が完了しました。")});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().target.startsWith("/cgi-bin/SoftMsg/message.cgi?Pass="));
    EXPECT_TRUE(
        server.requests().first().target.contains("&Main=%82%b1%82%f1%82%c9%82%bf%82%cd&soft=Velmaru+1.31"));
}

TEST_F(DialogSendMsgTest, AnEmptyNoteIsNotReportedAsSent) {
    send({});
    EXPECT_EQ(told, QStringList{QStringLiteral("一言メッセージ|メッセージが空のため、送信しませんでした。")});
    EXPECT_EQ(failures, QList<bool>{false});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DialogSendMsgTest, AFailureIsToldAndTheNoteStays) {
    status = 500;
    send(QStringLiteral("note"));
    ASSERT_TRUE(test::waitUntil([this] { return !told.isEmpty(); }));
    EXPECT_EQ(failures, QList<bool>{true});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(control<QPlainTextEdit>(&dialog, "Memo1")->toPlainText(), QStringLiteral("note"));
    EXPECT_TRUE(control<QPushButton>(&dialog, "BitBtn1")->isEnabled());
}

TEST(DialogSendMsg, ClosingMidSendNeitherWaitsForTheServerNorTells) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) {
        test::HttpResponse response;
        response.delay = std::chrono::seconds(60);
        return response;
    });
    const test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::MakerWebHost, server.port())};
    auto dialog = std::make_unique<TDialogSendMsg>();
    int told = 0;
    dialog->setTell([&](const QString&, const QString&, bool) { ++told; });
    dialog->show();
    control<QPlainTextEdit>(dialog.get(), "Memo1")->setPlainText(QStringLiteral("note"));
    control<QPushButton>(dialog.get(), "BitBtn1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !server.requests().isEmpty(); }));

    dialog.reset(); // the main window closes with it
    EXPECT_EQ(server.answered(), 0) << "closing waited for the server's reply";
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(told, 0);
}
