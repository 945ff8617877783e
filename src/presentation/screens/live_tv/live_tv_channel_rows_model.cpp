/*
 * Answers the heart and badge roles from the channel at the row and passes lower role numbers to
 * the base model. Hearts are worked out at each read from the stored id set, so replacing that set
 * and announcing the role is enough to refresh them.
 */
#include "presentation/screens/live_tv/live_tv_channel_rows_model.h"

#include "presentation/screens/live_tv/live_tv_layout_rules.h"

LiveTvChannelRowsModel::LiveTvChannelRowsModel(QObject *parent)
    : LiveChannelListModel(parent)
{}

QVariant LiveTvChannelRowsModel::data(const QModelIndex &index, int role) const
{
    // Works because FavoriteRole is the lowest extra role; base roles must stay below it.
    if (role < FavoriteRole)
        return LiveChannelListModel::data(index, role);
    if (!index.isValid() || index.parent().isValid() || index.row() >= channels().size())
        return {};
    const LiveChannel &c = channels().at(index.row());
    switch (role) {
    case FavoriteRole: return LiveTvLayout::isFavoriteChannel(c, m_favoriteIds);
    case QualityBadgeRole: return LiveTvLayout::qualityBadge(c);
    case HevcRole: return LiveTvLayout::hasHevcVariant(c);
    default: return {};
    }
}

QHash<int, QByteArray> LiveTvChannelRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = LiveChannelListModel::roleNames();
    names.insert(FavoriteRole, "isFavorite");
    names.insert(QualityBadgeRole, "qualityBadge");
    names.insert(HevcRole, "hasHevc");
    return names;
}

void LiveTvChannelRowsModel::setFavoriteIds(const QSet<qint64> &ids)
{
    if (ids == m_favoriteIds)
        return;
    m_favoriteIds = ids;
    // An empty model has no last row to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {FavoriteRole});
}

#include "moc_live_tv_channel_rows_model.cpp"
