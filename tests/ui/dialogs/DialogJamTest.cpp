#include "ui/dialogs/DialogJam.h"
#include "support/Controls.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::control;
using velmaru::test::waitUntil;

namespace {

class DialogJamTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog->setNotice([this](const QString& text) { notices << text; });
    }
    QTreeWidget* list() const { return control<QTreeWidget>(dialog.get(), "ListView1"); }

    test::ShippedCatalogue catalogue;
    std::atomic<int> delayMs = 0;
    test::LocalHttpServer server{[this](const test::HttpRequestSeen&) {
        return test::HttpResponse{200,
                                  "header\r\n\r\nh:8000\t35\t2\t10\t512\r\nfull:8001\t0\t9\t90\t900\r\n",
                                  {},
                                  std::chrono::milliseconds(delayMs.load())};
    }};
    test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::DirectoryStatisticsHost, server.port())};
    std::unique_ptr<TDialogJam> dialog = std::make_unique<TDialogJam>();
    QStringList notices;
};

} // namespace

TEST_F(DialogJamTest, ListsTheServersAndOffersOnlyUsableOnes) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("トンラ混雑検出"));
    dialog->show();
    ASSERT_TRUE(waitUntil([this] { return list()->topLevelItemCount() == 2; }));
    QStringList header;
    QStringList row;
    for (int column = 0; column < list()->columnCount(); ++column) {
        header << list()->headerItem()->text(column);
        row << list()->topLevelItem(0)->text(column);
    }
    EXPECT_EQ(header,
              (QStringList{QStringLiteral("サーバー"), QStringLiteral("ポート"), QStringLiteral("混雑度"),
                           QStringLiteral("番組数"), QStringLiteral("リスナ数"), QStringLiteral("転送量"),
                           QStringLiteral("ジャムグラフ")}));
    EXPECT_EQ(row, (QStringList{QStringLiteral("h"), QStringLiteral("8000"), QStringLiteral("35"),
                                QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("512"),
                                QStringLiteral("|||||||")}));
    EXPECT_EQ(list()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list()->editTriggers(), QAbstractItemView::NoEditTriggers);

    QSignalSpy chosen(dialog.get(), &TDialogJam::serverChosen);
    const struct {
        int row; // -1: nothing selected
        bool copied;
        QStringList notices;
    } cases[] = {
        {-1, false, {}}, {1, false, {message(u"MSG_INPUTNG")}}, {0, true, {message(u"MSG_INPUTOK")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        chosen.clear();
        notices.clear();
        list()->setCurrentItem(c.row < 0 ? nullptr : list()->topLevelItem(c.row));
        control<QPushButton>(dialog.get(), "BitInput")->click();
        EXPECT_EQ(chosen.count(), c.copied ? 1 : 0);
        EXPECT_EQ(notices, c.notices);
    }
    EXPECT_EQ(chosen.value(0), (QList<QVariant>{QStringLiteral("h"), 8000}));
    EXPECT_FALSE(message(u"MSG_INPUTNG").isEmpty());
    EXPECT_FALSE(message(u"MSG_INPUTOK").isEmpty());

    // Shown again, it does not fetch again.
    dialog->hide();
    dialog->show();
    test::runEventsFor(100ms);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(DialogJamTest, ClosingWhileTheServerIsSlowDoesNotWaitForIt) {
    delayMs = 60000;
    dialog->show();
    ASSERT_TRUE(waitUntil([this] { return !server.requests().isEmpty(); }));
    dialog->reject();
    dialog.reset();
    EXPECT_EQ(server.answered(), 0) << "closing waited for the server's reply";
    test::runEventsFor(100ms);
}
