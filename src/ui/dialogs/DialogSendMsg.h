#pragma once

#include "core/KThdComp.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace velmaru {

// "一言メッセージ": a short note to the program's author. The note goes out on a worker; the dialog
// closes after a successful send and stays open, saying why, when the note is empty or the service
// cannot be reached.
class TDialogSendMsg : public QDialog {
    Q_OBJECT

public:
    // Tells the DJ something (the sent notice, or why sending failed); a message box unless
    // replaced by a test.
    using Tell = std::function<void(const QString& title, const QString& text, bool failed)>;

    explicit TDialogSendMsg(QWidget* parent = nullptr);

    void setTell(Tell tell) { FTell = std::move(tell); }
    // Not while a note is on its way: the worker still writes into the dialog.
    void reject() override;

private:
    void SendButtonClick();
    void sendEnded(const QString& error);

    QPlainTextEdit* MessageEdit = nullptr; // "Memo1"
    QPushButton* SendButton = nullptr;     // "BitBtn1"
    QPushButton* CloseButton = nullptr;    // "BitBtn2"
    Tell FTell;
    // Last: it stops the worker before anything its handlers use goes.
    TKThdComp FSender{QStringLiteral("author-message")};
};

} // namespace velmaru
