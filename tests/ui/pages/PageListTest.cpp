/*
 * Checks that TPageList, built from a header text and three (name, description) pairs, turns
 * keyboard moves, direct selection and accessibility queries into page choices. Row 0 holds the
 * header and rows 1 to 3 hold the pages. pageChosen carries the chosen row number, and the spy
 * records from the start because members are built before SetUp runs.
 */
#include "ui/pages/PageList.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::waitUntil;

namespace {

class PageListTest : public ::testing::Test {
protected:
    void SetUp() override { list.choose(1); }

    QModelIndex row(int index) const { return list.model()->index(index, 0); }

    TPageList list{QStringLiteral("ラック"),
                   {{QStringLiteral("セッティング"), QStringLiteral("放送の基本設定")},
                    {QStringLiteral("コンソール"), QStringLiteral("ミキシングやメタデータ設定")},
                    {QStringLiteral("ツール"), QStringLiteral("補助・実験機能など")}}};
    QSignalSpy chosen{&list, &TPageList::pageChosen};
};

} // namespace

TEST_F(PageListTest, ArrowKeysChooseThePages) {
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {
        {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Down, 3}, // nothing after the last page
        {Qt::Key_Home, 3},                                       // the header row is no page
        {Qt::Key_Down, 1}, {Qt::Key_End, 3},  {Qt::Key_Up, 2},
    };
    // Home moves to the header row without choosing it, so page 3 stays chosen and selected. The
    // next Down then goes from row 0 to page 1.
    for (const auto& step : steps) {
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(chosen.last().at(0).toInt(), step.page) << step.key;
        EXPECT_TRUE(list.item(step.page)->isSelected()) << step.key;
    }
}

// Assistive tools select rows directly: they clear the selection, then select the row asked for, or
// take the selection away.
TEST_F(PageListTest, AnAssistiveToolChoosesAPageBySelectingItsRow) {
    list.selectionModel()->clearSelection();
    list.selectionModel()->select(row(3), QItemSelectionModel::Select);
    EXPECT_EQ(chosen.last().at(0).toInt(), 3);
    EXPECT_EQ(list.currentRow(), 3); // the keyboard goes on from there

    const qsizetype choices = chosen.size();
    list.selectionModel()->select(row(3), QItemSelectionModel::Deselect);
    // waitUntil polls because the row may be selected again only after events have run.
    EXPECT_TRUE(waitUntil([this] { return list.item(3)->isSelected(); }));
    list.selectionModel()->select(row(0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(waitUntil([this] { return list.item(3)->isSelected() && !list.item(0)->isSelected(); }));
    // Neither the undone Deselect nor the refused header row emits pageChosen.
    EXPECT_EQ(chosen.size(), choices);
}

TEST_F(PageListTest, IsNamedAfterItsHeaderForAssistiveTools) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&list)->text(QAccessible::Name),
              QStringLiteral("ラック"));
}
