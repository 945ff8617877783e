#pragma once

#include <QList>
#include <QString>

// An audio track of a title: its own stream URL.
struct PlayerAudioTrack {
    QString label;
    QString streamUrl;

    // The one track a title has: "Default", on the title's own stream.
    [[nodiscard]] static QList<PlayerAudioTrack> single(const QString &streamUrl)
    {
        return {PlayerAudioTrack{QStringLiteral("Default"), streamUrl}};
    }
};

// A subtitle track; titles come without any.
struct PlayerSubtitleTrack {
    QString label;
};
