// The offline mode's window offscreen: its captions, the recording lamp and buttons, the rates,
// Play and Stop without hanging, and the main window opening it for an offline broadcast only.
#include "ui/dialogs/DialogOffline.h"
#include "app/Application.h"
#include "audio/graph/SoundServer.h"
#include "services/offline/OfflineMode.h"
#include "services/offline/OfflineReceiver.h"
#include "services/offline/OfflineStreamServer.h"
#include "support/Controls.h"
#include "support/LoopbackClient.h"
#include "support/ProgramFolderCopy.h"
#include "support/WaitUntil.h"
#include "ui/MainWindow.h"
#include "ui/pages/PageForm.h"
#include "ui/widgets/RoundLamp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::control;
using velmaru::test::LoopbackClient;
using velmaru::test::portListening;
using velmaru::test::waitUntil;

namespace {

QColor lampColour(const TDialogOffline& dialog) {
    return control<RoundLamp>(&dialog, "Shape1")->colour();
}

} // namespace

TEST(DialogOffline, CarriesItsCaptions) {
    OfflineMode offline(nullptr, {});
    TDialogOffline dialog(offline);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("オフラインモード"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const struct {
        const char* name;
        QString text;
    } buttons[] = {{"BitPlay", QStringLiteral("Play")},
                   {"BitStop", QStringLiteral("Stop")},
                   {"SpeedRecord", QStringLiteral("Record")},
                   {"SpeedRecPlay", QStringLiteral("Play")}};
    for (const auto& b : buttons)
        EXPECT_EQ(control<QPushButton>(&dialog, b.name)->text(), b.text) << b.name;
    const struct {
        const char* name;
        QString title;
    } groups[] = {{"GroupReceive", QStringLiteral("Receive (Server)")},
                  {"GroupPlaying", QStringLiteral("Playing (Client)")},
                  {"GroupRecord", QStringLiteral("Record")},
                  {"GroupReadme", QStringLiteral("Readme")}};
    for (const auto& g : groups)
        EXPECT_EQ(control<QGroupBox>(&dialog, g.name)->title(), g.title) << g.name;
    for (const char* name : {"LabelReceive", "LabelPlaying"})
        EXPECT_EQ(control<QLabel>(&dialog, name)->text(), QStringLiteral("Speed")) << name;
    for (const char* name : {"ProgressBarReceive", "ProgressBarPlaying"})
        EXPECT_EQ(control<QProgressBar>(&dialog, name)->maximum(), 20000) << name;
    EXPECT_TRUE(control<QSpinBox>(&dialog, "SpinQueue")->isReadOnly());
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == QStringLiteral("Queue:"); }));

    const auto* memo = control<QPlainTextEdit>(&dialog, "Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("この機能はストリームタブで選択した")));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[3],
              QStringLiteral("This function is a function to test how the real sound quality that I "
                             "chose in a stream tab sounds like the listener side. "));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("the state that chose stereo mixture.")));
}

TEST(DialogOffline, TheLampIsRedWhileRecordingAndTheRatesShowWhatArrived) {
    OfflineMode offline(nullptr, {});
    TDialogOffline dialog(offline);
    auto* record = control<QPushButton>(&dialog, "SpeedRecord");
    auto* recordPlay = control<QPushButton>(&dialog, "SpeedRecPlay");
    EXPECT_EQ(lampColour(dialog), QColor(Qt::white));

    record->click();
    EXPECT_EQ(lampColour(dialog), QColor(Qt::red));
    EXPECT_TRUE(QFile::exists(dialog.offlineMode().recordingPath()));
    record->click();
    EXPECT_EQ(lampColour(dialog), QColor(Qt::white));

    // Playing the recording takes "Record" up; both may be up (no output here to play on).
    record->click();
    recordPlay->click();
    EXPECT_FALSE(record->isChecked());
    EXPECT_EQ(lampColour(dialog), QColor(Qt::white));

    LoopbackClient source(kOfflineReceiverPort);
    source.send("SOURCE /a ICE/1.0\r\nContent-Type: audio/mpeg\r\n\r\n");
    source.receiveHead();
    source.send(QByteArray(1024, 'x'));
    EXPECT_TRUE(waitUntil(
        [&] { return control<QLabel>(&dialog, "LabelReceive")->text() == QStringLiteral("8.000 kbps"); },
        5s));
    EXPECT_EQ(control<QLabel>(&dialog, "LabelPlaying")->text(), QStringLiteral("0.000 kbps"));
    EXPECT_TRUE(waitUntil([&] { return control<QSpinBox>(&dialog, "SpinQueue")->value() == 1; }, 2s));
}

TEST(DialogOffline, PlayWhileStartingSaysBufferringAndStopNeverHangs) {
    const SoundServer output("VelMaruTest", 500ms);
    QElapsedTimer timer;
    {
        OfflineMode offline(&output, {});
        TDialogOffline dialog(offline);
        // No source yet: the player waits for a stream that does not come.
        control<QPushButton>(&dialog, "BitPlay")->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.offlineMode().streamServer().reading(); }, 5s));
        control<QPushButton>(&dialog, "BitPlay")->click();
        EXPECT_EQ(control<QLabel>(&dialog, "LabelPlayState")->text(), QStringLiteral("Bufferring"));

        timer.start();
        control<QPushButton>(&dialog, "BitStop")->click();
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_FALSE(dialog.offlineMode().streamServer().reading());
        EXPECT_FALSE(dialog.offlineMode().playbackStarting());

        control<QPushButton>(&dialog, "BitPlay")->click();
        ASSERT_TRUE(waitUntil([&] { return dialog.offlineMode().streamServer().reading(); }, 5s));
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 2000); // closing while it plays
    EXPECT_FALSE(portListening(kOfflineStreamPort));
}

TEST(DialogOffline, TheMainWindowOpensItForAnOfflineBroadcastOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(velmaru::test::fillProgramFolder(folder.path(), true));
    Application app(folder.path());
    MainWindow window(app);
    window.setAskYesNo([](const QString&, const QString&, QMessageBox::Icon) { return true; });
    QStringList notices;
    window.setNotice([&](const QString& text) { notices << text; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.dockingFinished(); }, 5s));
    EXPECT_EQ(window.offlineWindow(), nullptr);

    control<QPushButton>(window.pageForm(1), "SpeedOfflineMode")->click();
    control<QPushButton>(&window, "BitStart")->click();
    ASSERT_NE(window.offlineWindow(), nullptr) << notices.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(window.offlineWindow()->isVisible());
    EXPECT_TRUE(portListening(kOfflineStreamPort));
    // The broadcast's own source connection reaches the receiver.
    EXPECT_TRUE(waitUntil([&] { return window.offlineWindow()->offlineMode().receiver().executing(); }, 10s));

    control<QPushButton>(&window, "BitFinal")->click();
    EXPECT_EQ(window.offlineWindow(), nullptr);
    EXPECT_FALSE(portListening(kOfflineReceiverPort));
    EXPECT_FALSE(portListening(kOfflineStreamPort));
}
