/*
 * Picks the playlist link by reading one flag and two stored links, then applying a fixed
 * precedence. Each call reads the stores afresh, so a changed preference takes effect at the next
 * call without any notification.
 */
#include "features/provisioning/playlist_source_manager.h"

#include "features/provisioning/app_prefs.h"
#include "platform/log/debug_log.h"
#include "platform/store/preferences_store.h"

namespace {

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString playlistSourceName(PlaylistSource source)
{
    switch (source) {
    case PlaylistSource::server: return QStringLiteral("server");
    case PlaylistSource::manual: return QStringLiteral("manual");
    case PlaylistSource::none: break;
    }
    return QStringLiteral("none");
}

QString playlistSourceText(PlaylistSource source)
{
    return QStringLiteral("PlaylistSource.") + playlistSourceName(source);
}

PlaylistSourceManager::PlaylistSourceManager(std::shared_ptr<PreferencesStore> preferences,
                                             std::shared_ptr<SecureStorage> secureStorage)
    : m_preferences(std::move(preferences))
    , m_secureStorage(std::move(secureStorage))
{}

QCoro::Task<PlaylistSelection> PlaylistSourceManager::resolveSelection()
{
    // The coroutine works on its own shared pointers, because the manager may be destroyed while a
    // read is suspended; members must not be touched after the first co_await.
    const auto preferences = m_preferences;
    const auto appPrefs = std::make_shared<AppPrefs>(m_preferences, m_secureStorage);
    // Tasks are built outside the awaiting expressions (GCC 12 destroys temporaries of a
    // co_await operand twice when the task throws).
    auto readFlag = preferences->getBool(QString::fromLatin1(AppPrefs::useManualPlaylistKey));
    const bool useManual = co_await std::move(readFlag);
    auto readManual = appPrefs->getManualM3uUrl();
    const std::optional<QString> manualUrl = co_await std::move(readManual);
    auto readServer = appPrefs->getServerM3uUrl();
    const std::optional<QString> serverUrl = co_await std::move(readServer);

    PlaylistSelection selection;
    // The flag alone is not enough: with useManual on, no manual link and a server link stored,
    // the server link is chosen. With the flag off, a stored manual link is ignored.
    if (useManual && manualUrl) {
        selection = PlaylistSelection{PlaylistSource::manual, manualUrl};
    } else if (serverUrl) {
        selection = PlaylistSelection{PlaylistSource::server, serverUrl};
    }
    // Logs whether the links exist but not the links themselves, as M3U addresses often contain a
    // user name and password.
    logDebug(u"PlaylistSourceManager",
             QStringLiteral("Final M3U source chosen: ") + playlistSourceName(selection.source)
                 + QStringLiteral(". useManual=") + boolText(useManual) + QStringLiteral(", hasManual=")
                 + boolText(manualUrl.has_value()) + QStringLiteral(", hasServer=") + boolText(serverUrl.has_value()));
    co_return selection;
}
