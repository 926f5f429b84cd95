#include "ui/dialogs/DialogJam.h"

#include "core/MessageCatalogue.h"
#include "services/listeners/DirectoryRequests.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace velmaru {

TDialogJam::TDialogJam(QWidget* parent)
    : QDialog(parent), FNotice([this](const QString& text) {
          QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, this);
          box.exec();
      }) {
    setObjectName(QStringLiteral("DialogJam"));
    setWindowTitle(QStringLiteral("トンラ混雑検出"));
    buildControls();
}

void TDialogJam::buildControls() {
    resize(560, 300);
    ServerView = new QTreeWidget(this);
    ServerView->setObjectName(QStringLiteral("ListView1"));
    ServerView->setAccessibleName(windowTitle());
    ServerView->setHeaderLabels({QStringLiteral("サーバー"), QStringLiteral("ポート"),
                                 QStringLiteral("混雑度"), QStringLiteral("番組数"),
                                 QStringLiteral("リスナ数"), QStringLiteral("転送量"),
                                 QStringLiteral("ジャムグラフ")});
    ServerView->setRootIsDecorated(false);
    ServerView->setSelectionMode(QAbstractItemView::SingleSelection);
    ServerView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ServerView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ServerView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    BitInput = new QPushButton(QStringLiteral("選択項目を自動入力"), this);
    BitInput->setObjectName(QStringLiteral("BitInput"));
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("BitBtn1"));
    OkButton->setDefault(true);
    connect(BitInput, &QPushButton::clicked, this, &TDialogJam::BitInputClick);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitInput);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ServerView);
    layout->addLayout(buttons);
}

void TDialogJam::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (std::exchange(FFetchStarted, true))
        return;
    ClearList();
    // Written by the worker, read here once it has ended.
    const auto fetched = std::make_shared<QList<TJamObject>>();
    FFetcher.setOnExecute([fetched, url = serverListUrl()](TKThdComp& worker) {
        *fetched = fetchServerList(url, worker.cancelToken());
    });
    FFetcher.setOnTerminate([this, fetched](TKThdComp&) { showFetched(std::move(*fetched)); });
    FFetcher.Start();
}

void TDialogJam::ClearList() {
    ServerView->clear();
    FJamList.clear();
}

void TDialogJam::showFetched(QList<TJamObject> entries) {
    FJamList = std::move(entries);
    for (const TJamObject& entry : FJamList)
        new QTreeWidgetItem(ServerView,
                            {entry.Server, QString::number(entry.Port), QString::number(entry.Jam),
                             QString::number(entry.Programs), QString::number(entry.Listeners),
                             QString::number(entry.Transfer), jamBar(entry.Jam)});
}

void TDialogJam::BitInputClick() {
    const int row = ServerView->indexOfTopLevelItem(ServerView->currentItem());
    if (row < 0 || row >= FJamList.size() || !ServerView->currentItem()->isSelected())
        return;
    const TJamObject& entry = FJamList[row];
    if (entry.Jam == 0) {
        FNotice(message(u"MSG_INPUTNG"));
        return;
    }
    Q_EMIT serverChosen(entry.Server, entry.Port);
    FNotice(message(u"MSG_INPUTOK"));
}

} // namespace velmaru
