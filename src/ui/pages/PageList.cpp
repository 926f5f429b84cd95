#include "ui/pages/PageList.h"

#include "ui/widgets/Artwork.h"

namespace velmaru {

TPageList::TPageList(const QString& header, const QList<Item>& items, QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(32, 32));
    setCursor(Qt::PointingHandCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);

    auto* headerItem = new QListWidgetItem(header, this); // the list owns its items
    headerItem->setFlags(Qt::ItemIsEnabled);
    QFont bold = headerItem->font();
    bold.setBold(true);
    headerItem->setFont(bold);

    int index = 1;
    for (const Item& item : items) {
        auto* row = new QListWidgetItem(artwork::pageIcon(index++),
                                        item.caption + QLatin1Char('\n') + item.description, this);
        row->setToolTip(item.description);
    }
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row > 0)
            Q_EMIT pageChosen(row);
    });
}

void TPageList::choose(int index) {
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

QItemSelectionModel::SelectionFlags TPageList::selectionCommand(const QModelIndex& index,
                                                                const QEvent*) const {
    // Only a page row can be chosen, and nothing (a click on the header or on empty space, a
    // Ctrl+click on the chosen row) takes the choice away from the chosen page.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable) || selectionModel()->isSelected(index))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

} // namespace velmaru
