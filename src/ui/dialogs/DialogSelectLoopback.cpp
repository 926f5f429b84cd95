#include "ui/dialogs/DialogSelectLoopback.h"

#include "audio/loopback/LoopbackDeviceChoice.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmaru {

TDialogSelectLoopback::TDialogSelectLoopback(const std::vector<OutputDevice>& devices,
                                             LoopbackDeviceChoice& choice, QWidget* parent)
    : QDialog(parent), FChoice(choice) {
    setObjectName(QStringLiteral("DialogSelectLoopback"));
    setWindowTitle(QStringLiteral("バーチャルミックス設定"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("出力デバイス"));
    for (const OutputDevice& device : devices) {
        const QString name = QString::fromStdString(device.name);
        const QString description = QString::fromStdString(device.description);
        auto* row = new QListWidgetItem(description.isEmpty() ? name : description, ListBox1);
        row->setData(Qt::UserRole, name + QLatin1Char('=') + description);
    }
    ListBox1->setCurrentRow(choice.preselectedRow(devices));

    NextNone = new QCheckBox(QStringLiteral("次回から表示しない"), this);
    NextNone->setObjectName(QStringLiteral("NextNone"));
    NextNone->setChecked(choice.nextNone);
    auto* hint = new QLabel(QStringLiteral("（再設定はCtrlを押しながらONをクリック）"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(NextNone);
    layout->addWidget(hint);
    layout->addLayout(buttonRow);
    resize(360, 240);
}

int TDialogSelectLoopback::selectedRow() const {
    return ListBox1->currentItem() && ListBox1->currentItem()->isSelected() ? ListBox1->currentRow() : 0;
}

void TDialogSelectLoopback::done(int result) {
    FChoice.nextNone = NextNone->isChecked();
    if (result == QDialog::Accepted) {
        if (const QListWidgetItem* row = ListBox1->item(selectedRow()))
            FChoice.lastId = row->data(Qt::UserRole).toString().section(QLatin1Char('='), 0, 0);
    }
    QDialog::done(result);
}

std::optional<std::size_t> chooseLoopbackDevice(QWidget* parent, const std::vector<OutputDevice>& devices,
                                                LoopbackDeviceChoice& choice, bool ctrlHeld) {
    if (devices.empty())
        return std::nullopt;
    if (const auto device = choice.withoutDialog(devices, ctrlHeld))
        return device;
    TDialogSelectLoopback dialog(devices, choice, parent);
    dialog.exec();
    return static_cast<std::size_t>(dialog.selectedRow());
}

bool ctrlHeldAtClick() {
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

} // namespace velmaru
