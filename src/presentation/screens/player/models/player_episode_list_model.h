#pragma once

#include "platform/state/shared_list_model.h"
#include "presentation/screens/player/models/player_episode.h"

#include <QtQml/qqmlregistration.h>

// The series player's episodes as rows of the episode panel: "label" (S01E02 - Pilot), "plot".
class PlayerEpisodeListModel : public SharedListModel<PlayerEpisode> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The series player screen makes its episode list")

public:
    enum Role { LabelRole = Qt::UserRole + 1, PlotRole };

    explicit PlayerEpisodeListModel(QObject *parent = nullptr);

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
};
