#pragma once

#include <QListWidget>

namespace velmaru {

// The list of setting pages: a header row that cannot be chosen, then one row per page with its
// caption and description. A page is chosen by selecting its row, whether by a click, the arrow keys
// or an assistive tool; nothing takes the choice away from the chosen page.
class TPageList : public QListWidget {
    Q_OBJECT

public:
    struct Item {
        QString caption;
        QString description;
    };

    TPageList(const QString& header, const QList<Item>& items, QWidget* parent = nullptr);

    // Chooses the page row `index` (1 = first page) without asking the user.
    void choose(int index);

Q_SIGNALS:
    // 1 = first page.
    void pageChosen(int index);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void followSelection(const QItemSelection& added);
    void choosePageRow(int row);
    bool pageRowSelected() const;

    int FChosenRow = 0; // none yet
};

} // namespace velmaru
