#pragma once

#include "ui/board/OwnerView.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmaru {

namespace board {
class InstantBoard;
}
class TDialogWait;

// "インスタント掲示板": the DJ's side of the listeners' board. The owner view shows the board as the
// DJ may change it (posting as "MASTER", deleting); the control panel holds the board's rules, its
// log, its design and its address. Closing the window only hides it: the board stays open until
// "BBSクローズ" asks for it to be closed.
class TDialogInstantBBS : public QDialog {
    Q_OBJECT

public:
    // Asks or tells the DJ; true for Yes (or OK).
    using Ask = std::function<bool(QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons)>;
    using PlaySound = std::function<void(const QString& path)>;

    // `instant` outlives the window. `playSound` plays the new-post sound on the DJ's output device.
    TDialogInstantBBS(board::InstantBoard& instant, PlaySound playSound, QWidget* parent = nullptr);
    ~TDialogInstantBBS() override;

    void setAsk(Ask ask) { FAsk = std::move(ask); }
    // The owner view, or none when its plugin could not be loaded.
    OwnerView* ownerView() { return FOwnerView.get(); }
    // Rebuilds the owner view from the log ("リロード" without its notice).
    void rebuildOwnerView();

Q_SIGNALS:
    // "BBSクローズ", or no router service to reach the board through: the board is to be closed.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControlPanel();
    void loadSettings();
    void keepSettings();
    void applyRules();

    // The first showing's address search.
    void findAddress();
    void addressFound(const QString& url);
    void routerServiceMissing();
    void endWaiting();

    void newPost(const QString& line);
    void deletePost(int number);
    void writePost(const QByteArray& formBody);

    void ToggleButton1Toggled(bool down);
    void ComboDesignChange(int index);
    void BitSaveLogClick();
    void BitLoadLogClick();
    void BitReloadClick();
    void BitResetClick();
    void ButtonOpenSoundClick();

    board::InstantBoard& FInstant;
    PlaySound FPlaySound;
    Ask FAsk;
    bool FCreateFlag = true;
    std::unique_ptr<TDialogWait> FWait;
    std::unique_ptr<OwnerView> FOwnerView;

    QGroupBox* GroupControl = nullptr;
    QLineEdit* EditURL = nullptr;
    QLineEdit* EditTitle = nullptr;
    QPushButton* ToggleButton1 = nullptr; // "編集"
    QComboBox* ComboDesign = nullptr;
    QLineEdit* EditNoName = nullptr;
    QCheckBox* CheckReqName = nullptr;
    QCheckBox* CheckReqMail = nullptr;
    QCheckBox* CheckReqMsg = nullptr;
    QCheckBox* CheckViewID = nullptr;
    QCheckBox* CheckNotifySound = nullptr;
    QLineEdit* EditNotifySound = nullptr;
    QPushButton* ButtonOpenSound = nullptr;
    QPushButton* BitSaveLog = nullptr;
    QPushButton* SpeedAutoSave = nullptr;
    QPushButton* BitLoadLog = nullptr;
    QPushButton* BitAddressCheck = nullptr; // "BitBtn1"
    QPushButton* BitReload = nullptr;
    QPushButton* BitReset = nullptr;
    QPushButton* BitClose = nullptr;
    QPushButton* RouterAddressButton = nullptr; // "Button1"
};

} // namespace velmaru
