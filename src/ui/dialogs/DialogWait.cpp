#include "ui/dialogs/DialogWait.h"

#include "ui/widgets/MixingChannel.h"
#include "ui/widgets/Placement.h"

#include <QProgressBar>
#include <QTimer>

namespace velmaru {

TDialogWait::TDialogWait(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("DialogWait"));
    setWindowTitle(QStringLiteral("Please wait"));
    setFixedSize(260, 80);
    makeLabel(this, QStringLiteral("しばらくお待ちください。"), QRect(12, 10, 236, 20));
    ProgressBar1 =
        placeControl(new QProgressBar(this), QStringLiteral("ProgressBar1"), QRect(12, 40, 236, 20));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("しばらくお待ちください。"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TDialogWait::advance);
    Timer1->start(1000);
}

void TDialogWait::advance() {
    const int next = ProgressBar1->value() + 10;
    ProgressBar1->setValue(next > 100 ? 0 : next);
}

} // namespace velmaru
