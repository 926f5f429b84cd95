#pragma once

#include "core/KThdComp.h"
#include "services/listeners/ServerList.h"

#include <QDialog>
#include <QList>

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

    // Closing the dialog cancels a fetch still running (its request and its parse) and drops its
    // result.
    explicit TDialogJam(QWidget* parent = nullptr);

    // Tells the DJ how the copy went; a message box unless replaced (tests answer it).
    void setNotice(Notice notice) { FNotice = std::move(notice); }

    const QList<TJamObject>& JamList() const { return FJamList; }
    bool fetching() const { return FFetcher.Running(); }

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
    void showFetched(QList<TJamObject> entries);

    Notice FNotice;
    QList<TJamObject> FJamList;
    bool FFetchStarted = false;
    // Design names in quotes; they stay the object names.
    QTreeWidget* ServerView = nullptr; // "ListView1"
    QPushButton* BitInput = nullptr;
    QPushButton* OkButton = nullptr; // "BitBtn1"
    // Last: it stops the worker before anything its handlers use goes ("KThdComp1").
    TKThdComp FFetcher{QStringLiteral("server-list")};
};

} // namespace velmaru
