// The capture device list of the main window against a real sound server.
#include "app/Application.h"
#include "support/Controls.h"
#include "support/ProgramFolderCopy.h"
#include "support/PulseRigFixture.h"
#include "support/WaitUntil.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::control;

namespace {

class DeviceListTest : public test::PulseRigFixture {};

} // namespace

// "更新" asks the sound server again: a source added since start-up appears, the chosen one stays
// chosen, and one that is gone gives way to the default device.
TEST_F(DeviceListTest, TheReloadButtonRereadsTheDevicesAndKeepsTheChosenOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(velmaru::test::fillProgramFolder(folder.path(), false));
    Application app(folder.path());
    MainWindow window(app);
    window.setAskYesNo([](const QString&, const QString&, QMessageBox::Icon) { return true; });
    auto* devices = control<QComboBox>(&window, "DevCombo");
    auto* reload = control<QPushButton>(&window, "DevReloadButton");
    const QString chosen = QStringLiteral("Monitor of Rig Low Output");
    const int chosenRow = devices->findText(chosen);
    ASSERT_GT(chosenRow, 0) << devices->count();
    devices->setCurrentIndex(chosenRow);
    ASSERT_EQ(devices->findText(QStringLiteral("Rig Late")), -1);

    const std::optional<QString> module =
        rig->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                    QStringLiteral("source_name=rig_late"), QStringLiteral("description=Rig_Late")});
    ASSERT_TRUE(module.has_value());
    reload->click();
    EXPECT_GE(devices->findText(QStringLiteral("Rig_Late")), 1);
    EXPECT_EQ(devices->currentText(), chosen);

    ASSERT_TRUE(rig->pactl({QStringLiteral("unload-module"), module->trimmed()}).has_value());
    devices->setCurrentIndex(devices->findText(QStringLiteral("Rig_Late")));
    reload->click();
    EXPECT_EQ(devices->findText(QStringLiteral("Rig_Late")), -1);
    EXPECT_EQ(devices->currentIndex(), 0);
    window.close();
}
