#pragma once

#include "audio/MeterThread.h"
#include "audio/MixerControls.h"
#include "audio/ScopeFrame.h"
#include "audio/SoundFilterSlot.h"
#include "audio/SyncState.h"
#include "core/CurrentMode.h"
#include "core/ListFiles.h"
#include "encoding/EncoderPlan.h"
#include "ui/SettingsFile.h"

#include <QMainWindow>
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

namespace velmaru {

class MessageCatalogue;
class TDialogDataFlow;
class BroadcastOutput;
class EncoderProcess;
class OggHeaderCapture;
class RecordingFile;
class SourceConnection;
class TACMEnc;
class TAudioGraph;
class TDialogReconnect;
class WaveRecording;
struct SessionFields;
class TDialogACMMP3;
class TDialogController;
class TDialogException;
class TFormAdvance;
class TFormEffect;
class TFormGeneral;
class TFormGraph;
class TFormInternal;
class TFormStream;
class TFormTool;
class TMusicGauge;
class TRelayMixer;
class TFormPanel;
class TIIRCascader;
class TPageForm;
class TPageList;
class TRelayThread;
class TThreadSyncs;

// The main window. It owns nearly all state of the program: the pages, the sound objects, the
// queues and the sync hub. Construction brings the program up in a fixed order; closing asks for
// confirmation and takes it down in a fixed order.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kPageCount = 9;
    static constexpr int kPanelCount = 10;

    // Asks a Yes/No question; tests answer it themselves.
    using AskYesNo = std::function<bool(const QString& title, const QString& text)>;

    // The program folder is the executable's unless another is given (tests run in their own).
    explicit TForm1(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    void setAskYesNo(AskYesNo ask) { FAskYesNo = std::move(ask); }

    // Every error that escapes a handler, or that the hub reports, ends up here.
    void ApplicationEvents1Exception(std::exception_ptr error);
    TDialogException* errorWindow() const { return DialogException.get(); }
    TDialogController* handController() const { return DialogController.get(); }

    // Panels 1 ... 10 and pages 1 ... 9, in page-list order.
    TFormPanel* formPanel(int index) const { return FormPanels.at(static_cast<std::size_t>(index - 1)); }
    TPageForm* pageForm(int index) const { return Pages.at(static_cast<std::size_t>(index - 1)).get(); }
    TPageList* pageList() const { return AdvPolyList1; }
    int shownPage() const; // 1 ... 10

    bool StreamEndSign() const { return FStreamEndSign; }
    // Whether the server connection is open.
    bool onAir() const;
    bool dockingFinished() const { return FDockingFinished; }
    TEncodeSet EnableEncode() const { return FEnableEncode; }
    TSyncState& syncState() { return *FSyncState; }
    MixerControls& mixerControls() { return FControls; }
    QStringList MountCandidate() const { return FMountCandidate; }
    QList<TServerAndPort> serverList() const { return FServerList; }
    // The answer to another program's request for a mixer position (or `current` when unknown).
    int FormValues(int selector, int current) const;

    // The broadcast session.
    void StartBroadcast();
    void FinalBroadcast();
    void BitFinalClick();
    void setNotice(std::function<void(const QString&)> notice) { FNotice = std::move(notice); }
    TDialogReconnect* reconnectWindow() const { return DialogReconnect.get(); }
    qint64 sentAll() const { return SentAll; }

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
    void detectEncoders();
    void buildAudioGraph();
    void FormShowed();
    void dockPages();
    void MeterProc();
    void showMeterCycle(const TMeterThread::Cycle& cycle);
    // Rests the meter cycles while no window that shows a meter is on screen.
    void updateMetersSeen();
    // Shutdown.
    bool FormCloseQuery();
    void FormClose();
    void waitForHandOffs();
    void restorePlacement();
    void savePlacement();

    // Controls and menus.
    void buildControls();
    void buildMenus();
    void buildTray();
    void FormsCloseProc(TPageForm* form);
    void toggleMainForm();
    void toggleHandController();
    void showVersionWindow();
    void MenuChangeFontClick();
    void ChangeFont(const QFont& font);
    static QFont fontFromRecord(const FontRecord& record);
    static FontRecord recordFromFont(const QFont& font);
    void FinalBroadcastByMsg();
    void buildSession();
    void guarded(const std::function<void()>& action);
    void notice(const QString& text);
    SessionFields sessionFieldsFromPages() const;
    StreamChoice streamChoiceFromPage() const;
    bool startEncoder(const EncoderPlan& plan);
    bool startInProcessEncoder(const EncoderPlan& plan);
    void stopInProcessEncoder();
    void createInProcessEncoder();
    void finishSession();
    void EnableControls(bool enable);
    void Timer3Timer();
    void Timer5Timer();
    void Timer6Timer();
    void SpeedReliefClick(bool down);

    AskYesNo FAskYesNo;
    std::function<void(const QString&)> FNotice;
    // Session state.
    std::unique_ptr<BroadcastOutput> FOutput;
    std::unique_ptr<SourceConnection> FConnection;
    std::unique_ptr<EncoderProcess> Encoder;
    std::unique_ptr<TACMEnc> ACM;
    QList<Mp3Profile> FAcmProfiles;
    std::unique_ptr<RecordingFile> Mp3Log;
    // The header pages of the current Ogg stream, for the offline mode's late listeners.
    std::unique_ptr<OggHeaderCapture> OggHeader;
    std::unique_ptr<WaveRecording> WaveLog;
    std::unique_ptr<TDialogReconnect> DialogReconnect;
    TCurrentMode CurrentEncode = TCurrentMode::cmMP3;
    bool ManualDisconnect = false;
    qint64 SentAll = 0;
    qint64 FTransferredBefore = 0;
    QTimer* Timer2 = nullptr; // meter queue display
    QTimer* Timer3 = nullptr; // status while on air
    QTimer* Timer5 = nullptr; // schedule
    QTimer* Timer6 = nullptr; // listen address
    HeldSettings FHeld;
    std::unique_ptr<TSettingsFile> FSettings;
    bool FStreamEndSign = false;
    bool FShowedOnce = false;
    bool FDockingFinished = false;

    std::unique_ptr<MessageCatalogue> FMessages;
    std::array<std::unique_ptr<TPageForm>, kPageCount> Pages;
    QList<TServerAndPort> FServerList;
    QStringList FMountCandidate;
    MixerControls FControls;
    std::unique_ptr<TSyncState> FSyncState;
    std::unique_ptr<TThreadSyncs> FSyncs;
    std::unique_ptr<TIIRCascader> SubsonicFilterIIR;
    SoundFilterSlot SoundFilter;
    TEncodeSet FEnableEncode;
    std::unique_ptr<TRelayThread> RelayThread;
    std::unique_ptr<TAudioGraph> FAudioGraph;
    std::unique_ptr<TRelayMixer> FRelayMixer;
    // What the relay thread runs each block with; none until the audio graph exists.
    std::atomic<TRelayMixer*> FActiveRelayMixer{nullptr};
    std::unique_ptr<TMeterThread> MeterThread;
    // Written by the meter thread while it analyses, read by the main thread while it shows: the
    // two never overlap, as the meter thread waits for the showing.
    ScopeFrame FScopeFrame;
    ScopeAnalyser FScopeAnalyser;
    TFormGeneral* FormGeneral = nullptr;
    TFormAdvance* FormAdvance = nullptr;
    TFormStream* FormStream = nullptr;
    TFormInternal* FormInternal = nullptr;
    TFormEffect* FormEffect = nullptr;
    TFormGraph* FormGraph = nullptr;
    TFormTool* FormTool = nullptr;

    // Windows created with the main window and living as long as it.
    std::unique_ptr<TDialogDataFlow> DialogDataFlow;
    std::unique_ptr<TDialogException> DialogException;
    std::unique_ptr<TDialogController> DialogController;
    std::unique_ptr<TDialogACMMP3> DialogACMMP3;

    // Controls (owned by the window through Qt parents).
    TMusicGauge* MusicGauge1 = nullptr;
    TMusicGauge* MusicGauge2 = nullptr;
    QLabel* LabelSpeed = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QPushButton* BitStart = nullptr;
    QPushButton* BitFinal = nullptr;
    QPushButton* SpeedRelief = nullptr;
    TPageList* AdvPolyList1 = nullptr;
    QPushButton* BitFloat = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    std::array<TFormPanel*, kPanelCount> FormPanels{};
    QLineEdit* EditCast = nullptr;
    QComboBox* DevCombo = nullptr;
    QPushButton* DevReloadButton = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* TrayMenu = nullptr;
    QAction* TrayStart = nullptr;
    QAction* TrayFinal = nullptr;
};

} // namespace velmaru
