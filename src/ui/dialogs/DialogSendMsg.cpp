#include "ui/dialogs/DialogSendMsg.h"

#include "services/HttpGet.h"
#include "services/maker/AuthorMessage.h"
#include "ui/widgets/MixingChannel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace velmaru {

TDialogSendMsg::TDialogSendMsg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DialogSendMsg"));
    setWindowTitle(QStringLiteral("一言メッセージ"));
    if (parent)
        setFont(parent->font());
    setFixedSize(360, 250);
    QLabel* heading = makeLabel(this, QStringLiteral("一言メッセージ"), QRect(12, 8, 336, 22));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    makeLabel(this, QStringLiteral("作者へメッセージを送ることができます。お気軽にご利用ください。"),
              QRect(12, 32, 336, 20));
    MessageEdit = placeControl(new QPlainTextEdit(this), QStringLiteral("Memo1"), QRect(12, 56, 336, 140));
    heading->setBuddy(MessageEdit);
    SendButton = placeControl(new QPushButton(QStringLiteral("送る"), this), QStringLiteral("BitBtn1"),
                              QRect(176, 208, 82, 28));
    CloseButton = placeControl(new QPushButton(QStringLiteral("閉じる"), this), QStringLiteral("BitBtn2"),
                               QRect(266, 208, 82, 28));
    connect(SendButton, &QPushButton::clicked, this, &TDialogSendMsg::SendButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    FTell = [this](const QString& title, const QString& text, bool failed) {
        QMessageBox box(failed ? QMessageBox::Critical : QMessageBox::Information, title, text,
                        QMessageBox::Ok, this);
        box.exec();
    };
}

void TDialogSendMsg::reject() {
    if (!FSender.Running())
        QDialog::reject();
}

void TDialogSendMsg::SendButtonClick() {
    if (FSender.Running())
        return;
    if (MessageEdit->toPlainText().isEmpty()) {
        // Nothing goes out, so nothing may be reported as sent.
        FTell(windowTitle(), QStringLiteral("メッセージが空のため、送信しませんでした。"), false);
        MessageEdit->setFocus();
        return;
    }
    // The worker's error, read here once it has ended.
    const auto error = std::make_shared<QString>();
    FSender.setOnExecute([error, url = authorMessageUrl(MessageEdit->toPlainText())](TKThdComp& worker) {
        HttpGetRequest request;
        request.url = url;
        request.cancel = worker.cancelToken();
        const HttpGetReply reply = httpGet(request);
        if (!reply.ok)
            *error = reply.error;
    });
    FSender.setOnTerminate([this, error](TKThdComp&) { sendEnded(*error); });
    SendButton->setEnabled(false);
    CloseButton->setEnabled(false);
    FSender.Start();
}

void TDialogSendMsg::sendEnded(const QString& error) {
    SendButton->setEnabled(true);
    CloseButton->setEnabled(true);
    if (!error.isEmpty()) {
        FTell(windowTitle(), error, true);
        return;
    }
    FTell(QStringLiteral("送達"), QStringLiteral("送信が完了しました。"), false);
    accept();
}

} // namespace velmaru
