#pragma once

#include <QString>
#include <optional>

// A live channel as the favourites see it; id is the channel's stable favourite id.
struct LegacyLiveChannel {
    qint64 id = 0;
    QString name;
    QString logo;
    QString streamUrl;
    std::optional<QString> epgChannelId;
};
