#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class PreferencesStore;
class SecureStorage;

enum class PlaylistSource { server, manual, none };

// "server", "manual", "none".
[[nodiscard]] QString playlistSourceName(PlaylistSource source);
// "PlaylistSource." followed by the name.
[[nodiscard]] QString playlistSourceText(PlaylistSource source);

// The playlist choice: the URL is trimmed and non-empty, and none exactly when the source is none.
struct PlaylistSelection {
    PlaylistSource source = PlaylistSource::none;
    std::optional<QString> m3uUrl;
};

// Decides which M3U playlist, if any, live TV loads, from the stored provisioning preferences
// (the flag in the preferences, the links in the secure store, see AppPrefs). Holds no state;
// reads the stores on every call.
class PlaylistSourceManager {
public:
    PlaylistSourceManager(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secureStorage);

    // The manual URL when the manual choice is on and one is stored, else the server URL when
    // one is stored, else none. Store failures reach the caller.
    [[nodiscard]] QCoro::Task<PlaylistSelection> resolveSelection();

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<SecureStorage> m_secureStorage;
};
