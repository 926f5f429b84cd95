#pragma once

#include <QAbstractTableModel>

namespace velmaru {

class InternalPlayer;

// The playlist as the list view "ListView1" shows it: Track, Artist and Length (h:mm:ss). Like an
// owner-data view it keeps only the row count; each row is built from the player's entry when it
// is drawn.
class SongListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SongListModel(const InternalPlayer& player, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const InternalPlayer& FPlayer;
    int FRows = 0;
};

} // namespace velmaru
