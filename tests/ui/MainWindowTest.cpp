/*
 * Drives a real MainWindow through gtest and QTest over a temporary, filled copy of the program
 * folder. It checks captions, page docking and floating, keyboard reach, exit questions, saved
 * settings, version checks and the mirroring of mixer controls. The fixture builds an Application
 * on that folder and then the window on the Application. It replaces the window's URL opener and
 * its question boxes with lambdas that record what was asked and return the test's answer fields,
 * then shows the window and waits for docking. prepareFolder runs before the window exists, and
 * closeProgram followed by startWindow restarts on the same folder so a test can see what was
 * saved.
 */
#include "ui/MainWindow.h"
#include "app/Application.h"
#include "audio/relay/MessageNumbers.h"
#include "audio/relay/MixerControls.h"
#include "audio/relay/SyncState.h"
#include "audio/relay/ThreadSyncs.h"
#include "core/IniFile.h"
#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "services/maker/VersionChecker.h"
#include "support/Controls.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramFolderCopy.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"
#include "ui/dialogs/DialogController.h"
#include "ui/dialogs/DialogException.h"
#include "ui/dialogs/DialogJam.h"
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"
#include "ui/pages/PageList.h"
#include "ui/widgets/HotKeyEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrlQuery>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::control;
using velmaru::test::waitUntil;

namespace {

// Each test gets a fresh folder, Application and window; the recorded lists and answer fields are
// members, so they keep their contents across a restart within one test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A program folder of its own, with the shipped data files.
        ASSERT_TRUE(folder.isValid());
        // The shipped data files are copied in before prepareFolder, so a subclass's own file
        // written there replaces the shipped one of the same name.
        ASSERT_TRUE(velmaru::test::fillProgramFolder(folder.path(), false));
        prepareFolder();
        startWindow();
        // A failed ASSERT inside startWindow returns only from startWindow, so SetUp must check
        // for a fatal failure itself before going on.
        if (HasFatalFailure())
            return;
        // The texts the window shows come from the shipped catalogue.
        ASSERT_FALSE(message(u"MSG_CONFIRM_EXIT").isEmpty());
    }

    // A window on the program folder, its questions answered by the test, shown and docked.
    void startWindow() {
        // The Application comes first because the window is built on a reference to it;
        // closeProgram destroys them in the opposite order.
        app = std::make_unique<Application>(folder.path());
        window = std::make_unique<MainWindow>(*app);
        // A check begun while the window was made still runs: its end reaches the window only
        // through the event loop.
        checkedAtStart = app->versionChecker().running();
        // URLs are only recorded, never opened, so tests can assert on `opened`.
        window->setOpenUrl([this](const QUrl& url) { opened << url; });
        // buttonAnswer defaults to Cancel, so a question that arrives while a test is not
        // expecting it is cancelled.
        window->setAskButtons([this](const QString&, const QString& text, QMessageBox::StandardButtons) {
            buttonQuestions << text;
            return buttonAnswer;
        });
        // answer defaults to false, so a close() made before a test sets answer is refused at the
        // exit question.
        window->setAskYesNo([this](const QString&, const QString& text, QMessageBox::Icon icon) {
            questions << text;
            icons << icon;
            return answer;
        });
        window->show();
        // The ASSERT here fails the test but returns only from startWindow; callers in SetUp check
        // HasFatalFailure.
        ASSERT_TRUE(waitUntil([this] { return window->dockingFinished(); }, 5s));
    }

    // Clicks the centre of the row's rectangle in viewport coordinates, so the choice goes through
    // the list's own mouse handling, as a user's click would; row 0 is the header.
    void clickPageRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        TPageList* list = window->pageList();
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Runs before the window starts: a test's own files in the program folder.
    virtual void prepareFolder() {}

    // Closes the window (already closed by a test, or never) before the program goes.
    void closeProgram() {
        // The window goes before the Application it refers to; resetting an empty unique_ptr does
        // nothing, so TearDown after a test's own closeProgram is harmless.
        window.reset();
        app.reset();
    }

    void TearDown() override { closeProgram(); }

    // The folder and every file the program wrote there are removed when the fixture is destroyed,
    // after TearDown.
    QTemporaryDir folder;
    std::unique_ptr<Application> app;
    std::unique_ptr<MainWindow> window;
    QList<QUrl> opened;
    QStringList buttonQuestions; // questions with buttons of their own
    // The button a question with buttons of its own returns; tests change it before the question
    // arrives through the event loop.
    QMessageBox::StandardButton buttonAnswer = QMessageBox::Cancel;
    QStringList questions;
    QList<QMessageBox::Icon> icons;
    bool answer = false;
    bool checkedAtStart = false; // the last window began a version check as it started
};

} // namespace

TEST_F(MainWindowTest, ControlsCarryTheirCaptions) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ベルマル"));
    // The central widget is expected to have this fixed size once docking is done.
    EXPECT_EQ(window->centralWidget()->size(), QSize(875, 463));
    const struct {
        const char* name;
        QString text;
    } captions[] = {
        {"BitStart", QStringLiteral("放送開始")},          {"BitFinal", QStringLiteral("放送終了")},
        {"SpeedRelief", QStringLiteral("リリーフモード")}, {"BitFloat", QStringLiteral("フロート")},
        {"DevReloadButton", QStringLiteral("更新")},
    };
    // ASSERT_NE stops at the first missing button, so text() is never called on a null pointer;
    // the name is streamed so the failure says which button it was.
    for (const auto& c : captions) {
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(c.name));
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), c.text) << c.name;
    }
    // Right after start-up the second button of the pair starts out disabled.
    EXPECT_FALSE(window->findChild<QAbstractButton*>(QStringLiteral("BitFinal"))->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Panel1"))->text(), QStringLiteral("放送URL »　"));
    EXPECT_TRUE(window->findChild<QLineEdit*>(QStringLiteral("EditCast"))->isReadOnly());

    // With no sound server known yet, the device list holds only the default device.
    auto* devices = window->findChild<QComboBox*>(QStringLiteral("DevCombo"));
    ASSERT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->currentText(), QStringLiteral("Default Device"));

    QStringList menus;
    for (QAction* action : window->menuBar()->actions())
        menus << action->text();
    // The menu titles keep their & mnemonic markers as part of the text.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("ガジェット(&G)"),
                                  QStringLiteral("データ(&D)"), QStringLiteral("ヘルプ(&H)")}));
}

TEST_F(MainWindowTest, HelpOpensTheGuideBesideTheProgram) {
    // Help is taken to be the last menu, and its first action opens README.md from the program
    // folder through the recorded opener.
    QMenu* help = window->menuBar()->actions().last()->menu();
    ASSERT_TRUE(help);
    help->actions().first()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("README.md"))));
}

TEST_F(MainWindowTest, PagesAreDockedAndChosenFromTheList) {
    TPageList* list = window->pageList();
    // Ten rows in all: row 0 is the header and is not selectable, and the page rows follow it.
    ASSERT_EQ(list->count(), 10);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("ラック"));
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("セッティング")));
    // Each page's panel holds that page's form after docking, so pageForm(i) and
    // formPanel(i)->Form() name the same widget.
    for (int i = 1; i <= MainWindow::kPageCount; ++i)
        EXPECT_EQ(window->formPanel(i)->Form(), window->pageForm(i)) << i;
    // Panel 10 is expected to hold no form.
    EXPECT_EQ(window->formPanel(10)->Form(), nullptr);
    EXPECT_EQ(window->shownPage(), 1);

    clickPageRow(3);
    EXPECT_EQ(window->shownPage(), 3);
    EXPECT_TRUE(window->pageForm(3)->isVisible());
    // The chosen row clicked again, even with Ctrl, stays chosen; the header cannot be chosen.
    clickPageRow(3);
    clickPageRow(3, Qt::ControlModifier);
    clickPageRow(0);
    EXPECT_EQ(window->shownPage(), 3);
    EXPECT_TRUE(list->item(3)->isSelected());
}

TEST_F(MainWindowTest, SoundBoardHotKeysWorkFromTheMainWindowOnlyWhileEnabled) {
    // Page 6 is the sound board; SpeedButton1 is expected to be the button bound to the Q key.
    TPageForm* board = window->pageForm(6);
    EXPECT_EQ(board->objectName(), QStringLiteral("FormSound"));
    QSignalSpy played(control<QToolButton>(board, "SpeedButton1"), &QToolButton::clicked);
    auto* enable = control<QCheckBox>(board, "HotEnable");
    enable->setChecked(false);
    // The key-up is sent to the main window's own window handle, not to the page, so the hot key
    // must be handled at window level.
    QTest::keyRelease(window->windowHandle(), Qt::Key_Q);
    EXPECT_EQ(played.count(), 0);
    enable->setChecked(true);
    QTest::keyRelease(window->windowHandle(), Qt::Key_Q);
    EXPECT_EQ(played.count(), 1); // once, however far the key-up travels
}

TEST_F(MainWindowTest, FloatingPageDocksBackWhenClosed) {
    // The page shown when BitFloatClick is called is the one that floats.
    clickPageRow(2);
    TPageForm* page = window->pageForm(2);
    window->BitFloatClick();
    EXPECT_TRUE(page->isWindow());
    EXPECT_TRUE(page->isVisible());
    // A floating page is expected to become a top-level window of this size, leaving its panel
    // empty and captioned as floating.
    EXPECT_EQ(page->size(), QSize(515, 370));
    EXPECT_EQ(window->formPanel(2)->Form(), nullptr);
    EXPECT_EQ(window->formPanel(2)->caption(), QStringLiteral("フロート中です"));

    window->BitFloatClick(); // the panel is empty now: nothing happens
    EXPECT_EQ(window->formPanel(2)->Form(), nullptr);

    // Docking back after close happens through the event loop, hence the wait.
    page->close();
    ASSERT_TRUE(waitUntil([&] { return window->formPanel(2)->Form() == page; }, 5s));
    EXPECT_FALSE(page->isWindow());
    EXPECT_TRUE(page->isVisible());
}

TEST_F(MainWindowTest, AnsweringNoKeepsTheProgramRunning) {
    answer = false;
    // Answered No, close() is refused, the window stays up and the stream-end sign is not set.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->StreamEndSign());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), message(u"MSG_CONFIRM_EXIT"));

    answer = true;
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->StreamEndSign());
    // Only one question per close while not broadcasting: two closes give two questions.
    EXPECT_EQ(questions.size(), 2); // not on air: no second question
    // Exiting must not create a file by this name in the folder, while settings.ini must be
    // written.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Empty2.ini"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("settings.ini")))); // saved at exit
}

TEST_F(MainWindowTest, SettingsAreSavedOnceAtExitAndShownAtTheNextStart) {
    control<QSpinBox>(window->pageForm(1), "SpinPort")->setValue(8123);
    answer = true;
    ASSERT_TRUE(window->close());
    // The frame is read before closeProgram destroys the window.
    const QRect frame = window->frameGeometry();
    closeProgram();

    IniFile saved;
    ASSERT_TRUE(saved.load(folder.filePath(QStringLiteral("settings.ini"))));
    EXPECT_EQ(saved.value(QStringLiteral("Server"), QStringLiteral("Port")), QStringLiteral("8123"));
    EXPECT_EQ(saved.value(QStringLiteral("ETC"), QStringLiteral("Device")), QStringLiteral("Default Device"));
    EXPECT_EQ(saved.value(QStringLiteral("Form1"), QStringLiteral("Left")), QString::number(frame.left()));
    // QRect::bottom() is top + height - 1, so the saved Bottom is the edge one past the last row:
    // a frame at top 100 with height 400 gives bottom() 499 and a saved 500.
    EXPECT_EQ(saved.value(QStringLiteral("Form1"), QStringLiteral("Bottom")),
              QString::number(frame.bottom() + 1));

    // A second start on the same folder must read the port back from settings.ini.
    startWindow();
    EXPECT_EQ(control<QSpinBox>(window->pageForm(1), "SpinPort")->value(), 8123);
}

TEST_F(MainWindowTest, ExitHandlesTheQueuedAcknowledgementsAndWaitsForNoMore) {
    // Three blocks begun: two acknowledgements already on their way, one that will never come.
    window->syncState().SyncCounter = 3;
    TThreadSyncs::post(msg::CountDown);
    TThreadSyncs::post(msg::CountDown);
    answer = true;
    // Exit must handle the two queued CountDown messages and then return without waiting for the
    // third, leaving the counter at 1 (3 - 2).
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->syncState().SyncCounter, 1);
}

TEST_F(MainWindowTest, ErrorsReachTheErrorWindow) {
    // The exception is passed as an exception_ptr; the error window shows the runtime_error's
    // what() text.
    window->handleException(std::make_exception_ptr(std::runtime_error("接続できません")));
    TDialogException* dialog = window->errorWindow();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("エラー"));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("接続できません"));
    // Hidden so the dialog does not stay open into TearDown.
    dialog->hide();
}

TEST_F(MainWindowTest, HandControllerMirrorsTheMasterVolume) {
    const TPageForm* general = window->pageForm(1);
    auto* volume = control<QSlider>(general, "MasterVolumeTrack");
    auto* mute = control<QPushButton>(general, "SpeedMasterMute");
    TDialogController* controller = window->handController();
    volume->setValue(600);
    // The controller is put in step with the page's slider first, so the later changes start from
    // a known position on both.
    controller->setVolumePosition(volume->value());

    // Moving the controller's slider must move the page's slider, the page's value box and the
    // mixer's master volume.
    control<QSlider>(controller, "TrackBar1")->setValue(-3000); // its top
    EXPECT_EQ(volume->value(), -3000);
    EXPECT_EQ(control<QLineEdit>(general, "MasterVolumeValue")->text(), QStringLiteral("30"));
    EXPECT_EQ(window->mixerControls().masterVolume, -3000);

    // The mirroring goes the other way too: the page's button moves the controller's slider, and
    // each mute button changes the other's checked state.
    control<QPushButton>(general, "MasterVolumeN")->click();
    EXPECT_EQ(control<QSlider>(controller, "TrackBar1")->value(), 0);
    mute->click();
    EXPECT_TRUE(control<QPushButton>(controller, "SpeedMasterMute")->isChecked());
    control<QPushButton>(controller, "SpeedMasterMute")->click();
    EXPECT_FALSE(mute->isChecked());
    EXPECT_FALSE(window->mixerControls().masterMute);
}

TEST_F(MainWindowTest, OtherProgramsReadMixerPositionsByNumber) {
    window->mixerControls().masterVolume = 600;
    window->mixerControls().playerMonitor = -5000;
    // FormValues(index, 7): index 1 gives the master volume, 8 the player monitor, and 2 is
    // expected to give -1000, a value not set here.
    EXPECT_EQ(window->FormValues(1, 7), 600);
    EXPECT_EQ(window->FormValues(2, 7), -1000);
    EXPECT_EQ(window->FormValues(8, 7), -5000);
    // For index 9 the call is expected to return 7, equal to the second argument it was given.
    EXPECT_EQ(window->FormValues(9, 7), 7);
}

TEST_F(MainWindowTest, QuestionsCarryTheirIconsAndNoticesNone) {
    QStringList notices;
    // Notices go to a recorder instead of a message box.
    window->setNotice([&](const QString& text) { notices << text; });
    answer = false;
    // No mount point: one is offered (information icon); declined, the DJ is told to enter one.
    control<QPushButton>(window.get(), "BitStart")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(icons.first(), QMessageBox::Information);
    EXPECT_EQ(notices.size(), 1);

    answer = true;
    window->close();
    // The exit question is the last one asked, and it carries no icon.
    EXPECT_EQ(icons.last(), QMessageBox::NoIcon); // the exit question has none
}

TEST_F(MainWindowTest, SaveNowWritesTheSettingsAndSaysSo) {
    QStringList notices;
    window->setNotice([&](const QString& text) { notices << text; });
    control<QSpinBox>(window->pageForm(1), "SpinPort")->setValue(8321);
    // No settings.ini exists before the save, so the file checked below can only have come from
    // BitBtn1.
    ASSERT_FALSE(QFile::exists(folder.filePath(QStringLiteral("settings.ini"))));
    // BitBtn1 on page 9 saves at once, without an exit, and says so in one notice.
    control<QPushButton>(window->pageForm(9), "BitBtn1")->click();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(), message(u"MSG_SAVE_COMPLETE"));
    IniFile saved;
    ASSERT_TRUE(saved.load(folder.filePath(QStringLiteral("settings.ini"))));
    EXPECT_EQ(saved.readInteger(QStringLiteral("Server"), QStringLiteral("Port"), 0), 8321);
}

TEST_F(MainWindowTest, TweetButtonOpensTheIntentWithTheNotYetOnAirTemplate) {
    control<QPushButton>(window.get(), "TwitterBtn")->click();
    ASSERT_EQ(opened.size(), 1);
    const QUrl intent = opened.first();
    // The intent goes to the configured microblog web host, not to a fixed one.
    EXPECT_EQ(intent.host(), ServiceConfig::current().MicroblogWebHost);
    EXPECT_EQ(intent.path(), QStringLiteral("/intent/tweet"));
    const QString text = QUrlQuery(intent)
                             .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                             .replace(QLatin1Char('+'), QLatin1Char(' '));
    EXPECT_TRUE(text.startsWith(QStringLiteral("まもなく放送開始「"))) << text.toStdString();
    // Before a broadcast the text is expected to begin with the not-yet-on-air template and end
    // with the broadcast URL shown in EditCast.
    EXPECT_TRUE(text.endsWith(control<QLineEdit>(window.get(), "EditCast")->text())) << text.toStdString();
}

namespace {

// The maker's web server announces a newer version: the start-up check finds it.
class MainWindowVersionTest : public MainWindowTest {
protected:
    // Runs after the fixture is constructed, so the server member is already listening and its
    // port is known; Truncate replaces any Services.ini that came with the shipped files.
    void prepareFolder() override {
        QFile services(folder.filePath(QStringLiteral("Services.ini")));
        ASSERT_TRUE(services.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lines end in CRLF, and WebHost carries the port, so the version check goes to the
        // local server.
        services.write("[Maker]\r\nWebHost=127.0.0.1:" + QByteArray::number(server.port()) + "\r\n");
    }

    // Every request gets the same body, announcing version 9.99, so each check, at start-up or
    // from the menu, finds a newer version.
    test::LocalHttpServer server{[](const test::HttpRequestSeen&) {
        test::HttpResponse response;
        response.body = "Version=9.99\r\nMSG=new\r\n";
        return response;
    }};
};

} // namespace

TEST_F(MainWindowVersionTest, CancelStopsTheStartUpCheckAndYesOpensTheDownloadPage) {
    // The start-up check's question arrives through the event loop and is answered with the
    // default Cancel.
    ASSERT_TRUE(waitUntil([&] { return buttonQuestions.size() == 1; }));
    EXPECT_TRUE(buttonQuestions.first().contains(QStringLiteral("9.99")));

    buttonAnswer = QMessageBox::Yes;
    // A check from the menu asks again; answered Yes, it opens the download page on the same host.
    window->checkVersion(true);
    ASSERT_TRUE(waitUntil([&] { return buttonQuestions.size() == 2; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(),
              QStringLiteral("http://127.0.0.1:%1/?software.php#velmaru").arg(server.port()));

    answer = true; // the exit question
    ASSERT_TRUE(window->close());
    IniFile saved;
    ASSERT_TRUE(saved.load(folder.filePath(QStringLiteral("settings.ini"))));
    // The Cancel at start-up is saved at exit as NotVerCheck=1.
    EXPECT_EQ(saved.value(QStringLiteral("ETC"), QStringLiteral("NotVerCheck")), QStringLiteral("1"));
}

// Cancel turns the check at start-up off for every later start, until a check from the menu is
// answered No.
TEST_F(MainWindowVersionTest, CancelStopsTheStartUpCheckUntilACheckFromTheMenuIsAnsweredNo) {
    // The first start in SetUp must have begun the check, or the question counts below would mean
    // nothing.
    ASSERT_TRUE(checkedAtStart);
    ASSERT_TRUE(waitUntil([&] { return buttonQuestions.size() == 1; })); // answered Cancel
    const struct {
        const char* before;
        std::optional<QMessageBox::StandardButton> menuCheckAnswer;
        bool checksAtStart;
    } restarts[] = {
        {"Cancel at start-up", std::nullopt, false},
        {"Yes to a check from the menu", QMessageBox::Yes, false},
        {"No to a check from the menu", QMessageBox::No, true},
    };
    // Each row optionally answers a check from the menu, then exits, restarts on the same folder
    // and compares whether the new start began a check.
    for (const auto& restart : restarts) {
        SCOPED_TRACE(restart.before);
        if (restart.menuCheckAnswer) {
            buttonAnswer = *restart.menuCheckAnswer;
            const qsizetype asked = buttonQuestions.size();
            window->checkVersion(true);
            // Waits for exactly one more question than before the menu check.
            ASSERT_TRUE(waitUntil([&] { return buttonQuestions.size() == asked + 1; }));
        }
        answer = true; // the exit question
        ASSERT_TRUE(window->close());
        closeProgram();
        startWindow();
        EXPECT_EQ(checkedAtStart, restart.checksAtStart);
    }
    // The check at start-up is back, and asks.
    buttonAnswer = QMessageBox::Cancel;
    // Questions so far: Cancel at start-up, Yes and No from the menu, and now the start-up check
    // after the last restart: four.
    EXPECT_TRUE(waitUntil([&] { return buttonQuestions.size() == 4; }));
}

TEST_F(MainWindowTest, TheCongestionCheckFillsTheGeneralPagesServerAndPort) {
    EXPECT_EQ(window->pageForm(8)->objectName(), QStringLiteral("FormMonitor"));
    // The server returns one tab-separated row whose first field is host:port.
    test::LocalHttpServer server([](const test::HttpRequestSeen&) {
        return test::HttpResponse{200, "\nfree.tonra.example:8010\t35\t2\t10\t512\n", {}};
    });
    // The directory statistics host points at the local server for as long as this object lives.
    const test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::DirectoryStatisticsHost, server.port())};
    QStringList notices;
    window->setNotice([&](const QString& text) { notices << text; });
    bool dialogOpened = false;
    // The dialog is driven instead of run modally: it waits for the single row, chooses it and
    // presses BitInput; an ASSERT here returns only from the lambda, so dialogOpened reports
    // whether it ran at all.
    window->setJamDialogRunner([&](TDialogJam& dialog) {
        dialogOpened = true;
        dialog.show();
        auto* list = control<QTreeWidget>(&dialog, "ListView1");
        ASSERT_TRUE(waitUntil([&] { return list->topLevelItemCount() == 1; }, 5s));
        list->setCurrentItem(list->topLevelItem(0));
        control<QPushButton>(&dialog, "BitInput")->click();
    });
    control<QPushButton>(window->pageForm(1), "ButtonDetectJam")->click();
    EXPECT_TRUE(dialogOpened);
    // The chosen "free.tonra.example:8010" is split at the colon into the server text and the port
    // 8010.
    EXPECT_EQ(control<QComboBox>(window->pageForm(1), "EditServer")->currentText(),
              QStringLiteral("free.tonra.example"));
    EXPECT_EQ(control<QSpinBox>(window->pageForm(1), "SpinPort")->value(), 8010);
    EXPECT_EQ(notices, QStringList{message(u"MSG_INPUTOK")});
}

namespace {

// What a user can operate with the mouse in `window`, as it shows now: buttons, lists, boxes that
// take input, sliders and whatever has a context menu. The parts of a compound control (a
// drop-down's text box) go with it; what only shows a value (a read-only number box) is not operated.
QList<QWidget*> operableControls(QWidget* window) {
    // Walks every descendant, not only direct children, dropping hidden, disabled and
    // mouse-transparent widgets.
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() ||
            widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        bool part = false;
        // Marks a widget as a part when any ancestor up to `window` is a combo box or spin box, so
        // that only the compound control is counted.
        for (QWidget* above = widget->parentWidget(); above != window; above = above->parentWidget())
            part = part || qobject_cast<QComboBox*>(above) || qobject_cast<QAbstractSpinBox*>(above);
        const auto* box = qobject_cast<QLineEdit*>(widget);
        // A read-only line edit counts only when it is a THotKeyEdit; any widget with an actions
        // context menu that holds actions counts as well.
        const bool operable =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) ||
            (box && (!box->isReadOnly() || qobject_cast<THotKeyEdit*>(widget))) ||
            (widget->contextMenuPolicy() == Qt::ActionsContextMenu && !widget->actions().isEmpty());
        // A view's scroll bars and header are parts of it, reached with the view.
        if (operable && !part && !qobject_cast<QScrollBar*>(widget) && !qobject_cast<QHeaderView*>(widget))
            controls << widget;
    }
    // Only what is visible now is returned, so a caller gets the controls of the page shown at
    // that moment.
    return controls;
}

// Tab enters a group of round buttons at its chosen one, and the arrow keys move within the group.
QList<QWidget*> tabStopsOf(QWidget* control) {
    // A radio button that is not auto-exclusive, and any other widget, is its own single tab stop.
    auto* radio = qobject_cast<QRadioButton*>(control);
    if (!radio || !radio->autoExclusive())
        return {control};
    QList<QWidget*> group;
    // An explicit QButtonGroup defines the group; otherwise the auto-exclusive siblings are the
    // direct radio children of the same parent.
    if (radio->group()) {
        for (QAbstractButton* member : radio->group()->buttons())
            group << member;
    } else {
        for (QRadioButton* member :
             radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            group << member;
    }
    // The whole group is returned, and the control counts as reached when any of its members got
    // focus.
    return group;
}

} // namespace

// The pages are chosen with the arrow keys in the page list, and from there Tab reaches every control
// of the window and of the page shown.
TEST_F(MainWindowTest, EveryControlOfEveryPageIsReachedWithTheKeyboard) {
    // Key clicks only move focus in an active window, so activation is awaited first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    TPageList* list = window->pageList();
    for (int page = 1; page <= MainWindow::kPageCount; ++page) {
        list->setFocus();
        // From the previous page's row, one Down moves to the next page; the ASSERT checks that
        // the list really showed it.
        if (page > 1)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(window->shownPage(), page);
        QList<QWidget*> reached;
        // Once round the window, back to the list; a bounded number of steps.
        for (int steps = 0; steps < 1000 && (reached.isEmpty() || QApplication::focusWidget() != list);
             ++steps) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        ASSERT_EQ(QApplication::focusWidget(), list) << "Tab did not come round on page " << page;
        // Controls are gathered after the Tab round, while this page is the one shown.
        for (QWidget* control : operableControls(window.get())) {
            const QList<QWidget*> stops = tabStopsOf(control);
            // A control is reached when a focused widget is one of its stops or lies inside one,
            // such as the text box of a spin box.
            const bool focused = std::any_of(reached.cbegin(), reached.cend(), [&stops](const QWidget* w) {
                return std::any_of(stops.cbegin(), stops.cend(),
                                   [w](const QWidget* stop) { return w == stop || stop->isAncestorOf(w); });
            });
            EXPECT_TRUE(focused) << "page " << page << ": " << control->metaObject()->className() << " "
                                 << control->objectName().toStdString() << " is not reached with Tab";
        }
    }
}

// Return presses the focused button, whatever its kind, as Space does.
TEST_F(MainWindowTest, ReturnPressesTheFocusedButton) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        int page; // 0: the main window's own
        const char* name;
        Qt::Key key;
    } buttons[] = {
        {0, "DevReloadButton", Qt::Key_Return},    // a push button of the window
        {1, "MasterVolumeN", Qt::Key_Return},      // a push button of a page
        {1, "MasterVolumeN", Qt::Key_Enter},       // the keypad's
        {2, "ButtonSendMetaAuto", Qt::Key_Return}, // a latching tool button
        {5, "CheckUseEq", Qt::Key_Return},         // a check box
        {9, "SpeedBom1", Qt::Key_Return},          // a tool button
    };
    for (const auto& b : buttons) {
        if (b.page > 0)
            clickPageRow(b.page);
        // The static_cast gives the conditional operator a common type for a page form and the
        // window.
        QWidget* root = b.page > 0 ? static_cast<QWidget*>(window->pageForm(b.page)) : window.get();
        auto* button = control<QAbstractButton>(root, b.name);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), button) << b.name;
        // The keypad's Enter arrives with KeypadModifier, so it is sent that way to test the
        // keypad key itself.
        QTest::keyClick(button, b.key, b.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(clicked.count(), 1) << b.name << " " << b.key;
    }
}
