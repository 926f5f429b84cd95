#include "ui/dialogs/DialogACMMP3.h"
#include "support/Controls.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

TEST(DialogACMMP3, ShowsItsCaptionsWithBothSwitchesDisabled) {
    TDialogACMMP3 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ACMコーデックの変更"));
    EXPECT_EQ(control<QLabel>(&dialog, "Label1")->text(),
              QStringLiteral("* レジストリに変更を加えます。注意して操作を行ってください。"));
    EXPECT_EQ(control<QPushButton>(&dialog, "Button1")->text(),
              QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更"));
    EXPECT_EQ(control<QPushButton>(&dialog, "Button2")->text(),
              QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更"));
    EXPECT_EQ(control<QPushButton>(&dialog, "BitBtn1")->text(), QStringLiteral("OK"));

    dialog.show();
    for (QPushButton* codecSwitch :
         {control<QPushButton>(&dialog, "Button1"), control<QPushButton>(&dialog, "Button2")}) {
        EXPECT_FALSE(codecSwitch->isEnabled());
        EXPECT_FALSE(codecSwitch->toolTip().isEmpty());
    }
    EXPECT_TRUE(control<QPushButton>(&dialog, "BitBtn1")->isEnabled());
}

TEST(DialogACMMP3, OkClosesIt) {
    TDialogACMMP3 dialog;
    dialog.show();
    ASSERT_TRUE(dialog.isVisible());
    control<QPushButton>(&dialog, "BitBtn1")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
