#include "ui/dialogs/DialogSplash.h"

#include "core/Version.h"
#include "ui/widgets/Artwork.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaru {

TDialogSplash::TDialogSplash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("DialogSplash"));

    auto* picture = new QLabel(this);
    picture->setPixmap(artwork::splashPicture());
    LabelVersion = new QLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion->setText(QStringLiteral("Version ") + QLatin1String(kProgramVersion) +
                          QStringLiteral(" (64bit)"));
    LabelVersion->setAlignment(Qt::AlignRight);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setVisible(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(LabelVersion);
    layout->addWidget(OKBtn, 0, Qt::AlignRight);
    setFixedSize(sizeHint());
}

void TDialogSplash::showOkButton() {
    OKBtn->setVisible(true);
    setFixedSize(sizeHint());
}

QString TDialogSplash::versionText() const {
    return LabelVersion->text();
}

} // namespace velmaru
