#pragma once

#include "audio/meters/MeterThread.h"
#include "audio/meters/ScopeFrame.h"
#include "core/ListFiles.h"
#include "core/Settings.h"
#include "session/BroadcastSession.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <array>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QAction;
class QTimer;
class QUrl;

namespace velmaru {

class AudioRuntime;
class MessageCatalogue;
struct MixerControls;
struct TSyncState;
class TDialogACMMP3;
class TDialogController;
class TDialogDataFlow;
class TDialogException;
class TDialogOffline;
class TDialogJam;
class TDialogReconnect;
class TFormAdvance;
class TFormEffect;
class TFormGeneral;
class TFormGraph;
class TFormInternal;
class TFormMonitor;
class TFormSound;
class TFormPanel;
class TFormStream;
class TFormTool;
class TitleSender;
class TListenerMonitor;
class TMusicGauge;
class VersionChecker;
struct NewVersion;
class TPageForm;
class TPageList;

// The main window ("Form1"): it brings the program up in a fixed order, hosts the pages, shows the
// meters and the broadcast's state, hands the pages' values to the broadcast session and answers its
// questions, and takes the program down in a fixed order after the user confirmed. The sound
// machinery is the audio runtime's and the broadcast the session's; the window only shows them.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kPageCount = 9;
    static constexpr int kPanelCount = 10;

    // Runs a modal dialog; tests drive it themselves.
    using JamDialogRunner = std::function<void(TDialogJam& dialog)>;

    // Asks a Yes/No question; tests answer it themselves.
    using AskYesNo = std::function<bool(const QString& title, const QString& text, QMessageBox::Icon icon)>;

    // The program folder is the executable's unless another is given (tests run in their own).
    explicit MainWindow(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    void setAskYesNo(AskYesNo ask) { FAskYesNo = std::move(ask); }
    // A question with the buttons given (the version notice); tests answer it themselves.
    using AskButtons = std::function<QMessageBox::StandardButton(const QString& title, const QString& text,
                                                                 QMessageBox::StandardButtons buttons)>;
    void setAskButtons(AskButtons ask) { FAskButtons = std::move(ask); }
    // Opens a web page in the desktop's browser; tests see the address instead.
    void setOpenUrl(std::function<void(const QUrl&)> open) { FOpenUrl = std::move(open); }
    // "バージョンアップの確認": asks the maker's server (the start-up check does so unless switched off).
    void checkVersion(bool reportUpToDate);
    void TwitterBtnClick();
    // Plain notices of the session (refusals) and of the congestion check; a message box unless
    // replaced.
    void setNotice(std::function<void(const QString&)> notice) { FNotice = std::move(notice); }
    void setJamDialogRunner(JamDialogRunner runner) { FJamDialogRunner = std::move(runner); }

    // Every error that escapes a handler ends up here; it ends a running broadcast.
    void ApplicationEvents1Exception(std::exception_ptr error);
    TDialogException* errorWindow() const { return DialogException.get(); }
    TDialogController* handController() const { return DialogController.get(); }
    TDialogReconnect* reconnectWindow() const { return DialogReconnect.get(); }
    // While an offline broadcast runs.
    TDialogOffline* offlineWindow() const { return DialogOffline.get(); }
    // The listener poll; tweet composition takes the directory page address ("%DURL%") from it.
    TListenerMonitor& listenerMonitor() const { return *FListenerMonitor; }

    // Panels 1 ... 10 and pages 1 ... 9, in page-list order.
    TFormPanel* formPanel(int index) const { return FormPanels.at(static_cast<std::size_t>(index - 1)); }
    TPageForm* pageForm(int index) const { return Pages.at(static_cast<std::size_t>(index - 1)).get(); }
    TPageList* pageList() const { return FPageList; }
    int shownPage() const; // 1 ... 10

    MixerControls& mixerControls();
    TSyncState& syncState();
    bool StreamEndSign() const { return FStreamEndSign; }
    bool dockingFinished() const { return FDockingFinished; }
    // The answer to another program's request for a mixer position (or `current` when unknown).
    int FormValues(int selector, int current) const;

    void BitFloatClick();
    void DevReloadButtonClick();
    void DevComboChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Start-up, in the order it runs.
    void FormCreate(const QString& programFolder);
    void createPages();
    void buildSession();
    void applySettings();
    void restorePlacement();
    void FormShowed();
    void dockPages();
    void MeterProc();
    void showMeterCycle(const TMeterThread::Cycle& cycle);
    // Rests the meter cycles while no window that shows a meter is on screen.
    void updateMetersSeen();
    // Shutdown.
    bool FormCloseQuery();
    void FormClose();
    bool saveSettings();
    void saveNow();
    // The pages that show values of the settings file.
    auto settingsPages() const {
        return std::tuple{FormGeneral, FormAdvance, FormStream, FormInternal, FormEffect, FormTool};
    }

    // The broadcast as the window shows it.
    BroadcastInputs broadcastInputs() const;
    bool answerPrompt(const SessionPrompt& prompt);
    void showSessionState(BroadcastSession::State state);
    void showStatus(const StatusFigures& status);
    void showError(const QString& text, bool socketError);
    void EnableControls(bool enable);
    void showListenAddress();

    // Controls and menus.
    void buildControls();
    void buildMenus();
    void buildTray();
    void FormsCloseProc(TPageForm* form);
    void ButtonDetectJamClick();
    void toggleMainForm();
    void toggleHandController();
    void showVersionWindow();
    void MenuChangeFontClick();
    // Companions: version check, tweet, note to the author.
    void buildCompanions();
    void showNewVersion(const NewVersion& newer);
    void showAuthorMessage();
    void ChangeFont(const QFont& font);
    static QFont fontFromRecord(const FontRecord& record);
    static FontRecord recordFromFont(const QFont& font);

    AskYesNo FAskYesNo;
    AskButtons FAskButtons;
    std::function<void(const QUrl&)> FOpenUrl;
    VersionChecker* FVersionChecker = nullptr;
    std::function<void(const QString&)> FNotice;
    JamDialogRunner FJamDialogRunner;
    std::unique_ptr<MessageCatalogue> FMessages;
    // Declared before the pages: their controls write the runtime's values until they are gone.
    std::unique_ptr<AudioRuntime> FRuntime;
    std::unique_ptr<BroadcastSession> FSession;
    // Song-title updates of the broadcast; goes before the session it looks at.
    std::unique_ptr<TitleSender> FTitleSender;
    // Declared before the pages, which show what it hands over.
    std::unique_ptr<TListenerMonitor> FListenerMonitor;
    // "settings.ini" as loaded, with the font chosen since; the pages hold the values they show.
    Settings FSettings;
    bool FStreamEndSign = false;
    bool FShowedOnce = false;
    bool FDockingFinished = false;

    std::array<std::unique_ptr<TPageForm>, kPageCount> Pages;
    QList<TServerAndPort> FServerList;
    TFormGeneral* FormGeneral = nullptr;
    TFormAdvance* FormAdvance = nullptr;
    TFormStream* FormStream = nullptr;
    TFormInternal* FormInternal = nullptr;
    TFormEffect* FormEffect = nullptr;
    TFormGraph* FormGraph = nullptr;
    TFormMonitor* FormMonitor = nullptr;
    // Guarded: key-ups may still arrive while the pages are freed at exit.
    QPointer<TFormSound> FormSound;
    TFormTool* FormTool = nullptr;
    // Written by the meter thread while it analyses, read by the main thread while it shows: the
    // two never overlap, as the meter thread waits for the showing.
    ScopeFrame FScopeFrame;
    ScopeAnalyser FScopeAnalyser;

    // Windows created with the main window and living as long as it.
    std::unique_ptr<TDialogDataFlow> DialogDataFlow;
    std::unique_ptr<TDialogException> DialogException;
    std::unique_ptr<TDialogController> DialogController;
    std::unique_ptr<TDialogACMMP3> DialogACMMP3;
    std::unique_ptr<TDialogReconnect> DialogReconnect;
    std::unique_ptr<TDialogOffline> DialogOffline;

    // Controls (owned by the window through Qt parents); design names in quotes.
    QTimer* FQueueMeterTimer = nullptr;    // "Timer2"
    QTimer* FListenAddressTimer = nullptr; // "Timer6"
    TMusicGauge* FLeftGauge = nullptr;     // "MusicGauge1"
    TMusicGauge* FRightGauge = nullptr;    // "MusicGauge2"
    QLabel* LabelSpeed = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* FActivityBar = nullptr;   // "ProgressBar1"
    QProgressBar* FThroughputBar = nullptr; // "ProgressBar2"
    QPushButton* BitStart = nullptr;
    QPushButton* BitFinal = nullptr;
    QPushButton* SpeedRelief = nullptr;
    TPageList* FPageList = nullptr; // "AdvPolyList1"
    QPushButton* BitFloat = nullptr;
    QStackedWidget* FPageStack = nullptr; // "PageControl1"
    std::array<TFormPanel*, kPanelCount> FormPanels{};
    QLineEdit* EditCast = nullptr;
    QComboBox* DevCombo = nullptr;
    QPushButton* DevReloadButton = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr; // "TrayIcon1"
    QMenu* TrayMenu = nullptr;
    QAction* TrayStart = nullptr;
    QAction* TrayFinal = nullptr;
};

} // namespace velmaru
