#include "ui/dialogs/DialogReconnect.h"

#include "ui/widgets/Artwork.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaru {

TDialogReconnect::TDialogReconnect(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("DialogReconnect"));
    setWindowTitle(QStringLiteral("再接続"));
    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::onAirPicture(false));
    FSecondsLeft = new QLabel(QStringLiteral("0"), this);
    FSecondsLeft->setObjectName(QStringLiteral("Label2"));
    QFont large = FSecondsLeft->font();
    large.setPixelSize(32);
    large.setBold(true);
    FSecondsLeft->setFont(large);
    FCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    FCancel->setObjectName(QStringLiteral("BitBtn1"));

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("あと"), this));
    count->addWidget(FSecondsLeft);
    count->addWidget(new QLabel(QStringLiteral("秒"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignCenter);
    layout->addLayout(count);
    layout->addWidget(FCancel);

    connect(FCancel, &QPushButton::clicked, this, &QDialog::close);
}

void TDialogReconnect::showCountdown() {
    // The number is left as it is until the first tick.
    show();
}

void TDialogReconnect::showSecondsLeft(int seconds) {
    FSecondsLeft->setText(QString::number(seconds));
}

void TDialogReconnect::endCountdown() {
    hide();
}

void TDialogReconnect::closeEvent(QCloseEvent* event) {
    Q_EMIT cancelled();
    QDialog::closeEvent(event);
}

} // namespace velmaru
