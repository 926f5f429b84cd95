#pragma once

#include "audio/KThdComp.h"

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace velmaru {

// "一言メッセージ": a short note to the program's author. The note goes out on a worker; the dialog
// closes after a successful send (or at once when the note is empty) and stays open with the
// error told when the service cannot be reached.
class TDialogSendMsg : public QDialog {
    Q_OBJECT

public:
    // Tells the DJ something (the sent notice, or why sending failed); a message box unless
    // replaced by a test.
    using Tell = std::function<void(const QString& title, const QString& text, bool failed)>;

    explicit TDialogSendMsg(QWidget* parent = nullptr);
    ~TDialogSendMsg() override;

    void setTell(Tell tell) { FTell = std::move(tell); }
    // Not while a note is on its way: the worker still writes into the dialog.
    void reject() override;

private:
    void BitBtn1Click();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SendButton = nullptr;  // "BitBtn1"
    QPushButton* CloseButton = nullptr; // "BitBtn2"
    TKThdComp FSender{QStringLiteral("author-message")};
    QByteArray FUrl;    // taken on the window's thread
    QString FSendError; // the worker's, read once it has ended
    Tell FTell;
};

} // namespace velmaru
