#pragma once

#include <QListWidget>

namespace velmaru {

// The list of setting pages: a header row that cannot be chosen, then one row per page with its
// caption and description. Clicking the chosen row again keeps it chosen.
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
};

} // namespace velmaru
