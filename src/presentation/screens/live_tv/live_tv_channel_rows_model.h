#pragma once

#include "presentation/controllers/live_channel_list_model.h"

#include <QSet>

// The channel rows of the Live TV lists: the channel roles plus what a tile shows besides them
// (the favourite heart and the badges). Rows stay stable as in LiveChannelListModel; a change of
// the favourites only updates the heart role.
class LiveTvChannelRowsModel : public LiveChannelListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by LiveTvScreenState")

public:
    enum ExtraRole { FavoriteRole = VariantCountRole + 100, QualityBadgeRole, HevcRole };

    explicit LiveTvChannelRowsModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setFavoriteIds(const QSet<qint64> &ids);

private:
    QSet<qint64> m_favoriteIds;
};
