#include "ui/pages/SongListModel.h"

#include "player/InternalPlayer.h"
#include "player/TimeText.h"

#include <algorithm>
#include <array>

namespace velmaru {
namespace {

enum Column { TrackColumn, ArtistColumn, LengthColumn, ColumnCount };

} // namespace

SongListModel::SongListModel(const InternalPlayer& player, QObject* parent)
    : QAbstractTableModel(parent), FPlayer(player), FRows(player.playlist().count()) {
    connect(&player, &InternalPlayer::rowsAppended, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        FRows += last - first + 1;
        endInsertRows();
    });
    connect(&player, &InternalPlayer::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --FRows;
        endRemoveRows();
    });
    connect(&player, &InternalPlayer::rowMoved, this, [this](int from, int to) {
        Q_EMIT dataChanged(index(std::min(from, to), 0), index(std::max(from, to), ColumnCount - 1));
    });
}

int SongListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int SongListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
    const SongEntry* entry = FPlayer.playlist().at(index.row());
    if (!entry || role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TrackColumn:
        return entry->tags.Name;
    case ArtistColumn:
        return entry->tags.Artist;
    case LengthColumn:
        return lengthText(entry->tags.TotalTime);
    default:
        return {};
    }
}

QVariant SongListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const std::array<QString, ColumnCount> titles{QStringLiteral("Track"), QStringLiteral("Artist"),
                                                         QStringLiteral("Length")};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return titles[static_cast<std::size_t>(section)];
}

} // namespace velmaru
