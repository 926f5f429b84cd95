#include "ui/DialogReconnect.h"

#include "ui/Artwork.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmaru {

TDialogReconnect::TDialogReconnect(std::function<void()> startBroadcast, QWidget* parent)
    : QDialog(parent, Qt::Tool), FStartBroadcast(std::move(startBroadcast)) {
    setObjectName(QStringLiteral("DialogReconnect"));
    setWindowTitle(QStringLiteral("再接続"));
    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::onAirPicture(false));
    Label2 = new QLabel(QStringLiteral("0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont large = Label2->font();
    large.setPixelSize(32);
    large.setBold(true);
    Label2->setFont(large);
    BitBtn1 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("あと"), this));
    count->addWidget(Label2);
    count->addWidget(new QLabel(QStringLiteral("秒"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignCenter);
    layout->addLayout(count);
    layout->addWidget(BitBtn1);

    connect(Timer1, &QTimer::timeout, this, &TDialogReconnect::Timer1Timer);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

void TDialogReconnect::startCountdown(int seconds) {
    FCount = seconds;
    show();
    Timer1->start();
}

bool TDialogReconnect::counting() const {
    return Timer1->isActive();
}

void TDialogReconnect::Timer1Timer() {
    if (FCount <= 0) {
        Timer1->stop();
        close();
        if (FStartBroadcast)
            FStartBroadcast();
        return;
    }
    --FCount;
    Label2->setText(QString::number(FCount));
}

void TDialogReconnect::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    QDialog::closeEvent(event);
}

} // namespace velmaru
