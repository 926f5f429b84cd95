#pragma once

#include "audio/KThdComp.h"
#include "services/ServerList.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace velmaru {

// "トンラ混雑検出": the directory's servers with their load, fetched once each time the dialog
// opens, so that the DJ can copy a lightly loaded one into the General page.
class TDialogJam : public QDialog {
    Q_OBJECT

public:
    using Notice = std::function<void(const QString& text)>;

    explicit TDialogJam(QWidget* parent = nullptr);
    // A fetch still running is cancelled and its result dropped.
    ~TDialogJam() override;

    // Tells the DJ how the copy went; a message box unless replaced (tests answer it).
    void setNotice(Notice notice) { FNotice = std::move(notice); }

    const QList<TJamObject>& JamList() const { return FJamList; }
    bool fetching() const { return KThdComp1.Running(); }

    // "選択項目を自動入力".
    void BitInputClick();

Q_SIGNALS:
    // The General page takes this server and port.
    void serverChosen(const QString& server, int port);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void ClearList();
    void showFetched();

    Notice FNotice;
    QList<TJamObject> FJamList;
    bool FFetchStarted = false;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* BitInput = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // Written by the worker before it hands over, read by the main thread in the handler.
    QList<TJamObject> FFetched;
    std::atomic<bool> FClosing = false;
    // Last: it stops the worker before anything the worker uses goes.
    TKThdComp KThdComp1{QStringLiteral("server-list")};
};

} // namespace velmaru
