#include "ui/dialogs/DialogSelectLoopback.h"
#include "audio/loopback/LoopbackDeviceChoice.h"
#include "support/Controls.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

namespace {

const std::vector<OutputDevice> kDevices = {
    {"alsa_output.analog", "Built-in Audio", "alsa_output.analog.monitor", {48000, 2}},
    {"rig_out", "Rig Output", "rig_out.monitor", {44100, 2}},
    {"rig_low", "Rig Low Output", "rig_low.monitor", {48000, 1}},
};

QListWidget* list(const QWidget* dialog) {
    return control<QListWidget>(dialog, "ListBox1");
}

} // namespace

TEST(DialogSelectLoopbackTest, ShowsTheDevicesByDescriptionWithTheRememberedOneSelected) {
    LoopbackDeviceChoice choice{true, QStringLiteral("rig_out")};
    TDialogSelectLoopback dialog(kDevices, choice);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バーチャルミックス設定"));
    QStringList shown;
    QStringList rows;
    for (int row = 0; row < list(&dialog)->count(); ++row) {
        shown << list(&dialog)->item(row)->text();
        rows << list(&dialog)->item(row)->data(Qt::UserRole).toString();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Built-in Audio"), QStringLiteral("Rig Output"),
                                  QStringLiteral("Rig Low Output")}));
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("alsa_output.analog=Built-in Audio"),
                           QStringLiteral("rig_out=Rig Output"), QStringLiteral("rig_low=Rig Low Output")}));
    EXPECT_EQ(list(&dialog)->currentRow(), 1);
    EXPECT_TRUE(control<QCheckBox>(&dialog, "NextNone")->isChecked());
    EXPECT_EQ(control<QCheckBox>(&dialog, "NextNone")->text(), QStringLiteral("次回から表示しない"));
    const QPushButton* ok = control<QPushButton>(&dialog, "BitBtn1");
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("（再設定はCtrlを押しながらONをクリック）");
    }));

    // Every control a user operates has a name for screen readers.
    dialog.show();
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << widget->objectName().toStdString();
    }
}

TEST(DialogSelectLoopbackTest, OkRemembersTheRowClosingDoesNotYetBothUseItAndKeepTheTick) {
    const struct {
        bool ok;
        QString lastId; // afterwards
    } cases[] = {{true, QStringLiteral("rig_low")}, {false, QStringLiteral("rig_out")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok);
        LoopbackDeviceChoice choice{false, QStringLiteral("rig_out")};
        TDialogSelectLoopback dialog(kDevices, choice);
        dialog.show();
        list(&dialog)->setCurrentRow(2);
        control<QCheckBox>(&dialog, "NextNone")->setChecked(true);
        if (c.ok)
            control<QPushButton>(&dialog, "BitBtn1")->click();
        else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.selectedRow(), 2);
        EXPECT_EQ(choice.lastId, c.lastId);
        EXPECT_TRUE(choice.nextNone);
    }
}

TEST(DialogSelectLoopbackTest, SwitchingOnAsksOnlyWhenTheRulesSay) {
    LoopbackDeviceChoice choice{true, QStringLiteral("rig_low")};
    // Ticked and no Ctrl: the remembered device, with no window at all.
    int dialogsShown = 0;
    EXPECT_EQ(chooseLoopbackDevice(nullptr, kDevices, choice, false), std::optional<std::size_t>(2));
    EXPECT_EQ(chooseLoopbackDevice(nullptr, {}, choice, true), std::nullopt);

    // With Ctrl held the dialog asks; OK there confirms another device.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TDialogSelectLoopback*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        ++dialogsShown;
        list(dialog)->setCurrentRow(0);
        control<QPushButton>(dialog, "BitBtn1")->click();
    });
    EXPECT_EQ(chooseLoopbackDevice(nullptr, kDevices, choice, true), std::optional<std::size_t>(0));
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(choice.lastId, QStringLiteral("alsa_output.analog"));
}
