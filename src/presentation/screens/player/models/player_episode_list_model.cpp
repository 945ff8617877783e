/*
 * Serves episode labels and plots to QML views by role name.
 */
#include "presentation/screens/player/models/player_episode_list_model.h"

PlayerEpisodeListModel::PlayerEpisodeListModel(QObject *parent)
    : SharedListModel<PlayerEpisode>(parent)
{}

QHash<int, QByteArray> PlayerEpisodeListModel::roleNames() const
{
    return {{LabelRole, "label"}, {PlotRole, "plot"}};
}

QVariant PlayerEpisodeListModel::data(const QModelIndex &index, int role) const
{
    // The list is flat, so a valid parent has no rows here; together with the row range this keeps
    // itemAt() within bounds.
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= itemCount())
        return {};
    const PlayerEpisode &episode = itemAt(index.row());
    switch (role) {
    case LabelRole: return episode.displayLabel();
    case PlotRole: return episode.plot;
    default: return {};
    }
}

#include "moc_player_episode_list_model.cpp"
