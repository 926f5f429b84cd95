#include "ui/pages/PageList.h"

#include "ui/widgets/Artwork.h"

#include <algorithm>
#include <utility>

namespace velmaru {

TPageList::TPageList(const QString& header, const QList<Item>& items, QWidget* parent) : QListWidget(parent) {
    setAccessibleName(header);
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TPageList::followSelection);
}

void TPageList::choose(int index) {
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TPageList::followSelection(const QItemSelection& added) {
    for (const QModelIndex& index : added.indexes()) {
        if (index.row() > 0) {
            choosePageRow(index.row());
            return;
        }
    }
    // The choice was taken away: an assistive tool unselects rows directly, and clears the selection
    // before it selects another row. Unless a page row is selected by the end of the change, the chosen
    // one is selected again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!pageRowSelected() && FChosenRow > 0)
                choose(FChosenRow);
        },
        Qt::QueuedConnection);
}

void TPageList::choosePageRow(int row) {
    // One selected row, which the keyboard goes on from.
    if (currentRow() != row || selectionModel()->selectedIndexes().size() > 1)
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (row != std::exchange(FChosenRow, row))
        Q_EMIT pageChosen(row);
}

bool TPageList::pageRowSelected() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return std::any_of(selected.cbegin(), selected.cend(),
                       [](const QModelIndex& index) { return index.row() > 0; });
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
