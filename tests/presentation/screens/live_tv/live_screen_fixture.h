/*
 * Builds the world a Live TV screen test runs in: a local server's address goes into the
 * preferences, and a root container is overridden so that the controllers read the in-memory
 * stores and a fake host lookup. A test creates the fixture, registers clips with serveHls, puts
 * the returned URLs through liveM3u into servePlaylist, and then loads one of the two QML hosts.
 * The fixture has to exist before the host and outlive it, because the root container is installed
 * in its constructor and withdrawn in its destructor.
 */
#pragma once

// A Live TV screen on the real controller, repository and playlist service, fed by a scripted
// local server that serves an M3U playlist; the stores are in memory. Used by the screen tests.

#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/providers.h"
#include "support/scripted_http_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// One channel of the playlist. The strings go into the text unescaped, so a quote in the group or
// a line break in any field would break the entry.
struct LiveM3uEntry {
    QString name;
    QString group;
    QString url;
};

// Numbers the entries from 1 in list order, so the first might read `#EXTINF:-1 tvg-id="ch1"
// group-title="News",Alpha News` with its URL on the next line. An empty list gives the header
// alone.
inline QByteArray liveM3u(const QList<LiveM3uEntry> &entries)
{
    QByteArray out = "#EXTM3U\n";
    // A rough size per entry that saves reallocations; longer entries still fit, as the array
    // grows.
    out.reserve(entries.size() * 96);
    int n = 0;
    for (const LiveM3uEntry &e : entries) {
        ++n;
        out += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(n) + "\" group-title=\"" + e.group.toUtf8() + "\","
               + e.name.toUtf8() + "\n" + e.url.toUtf8() + "\n";
    }
    return out;
}

class LiveScreenFixture {
public:
    // The root is set last, so nothing can reach the container through it before the overrides are
    // in place.
    LiveScreenFixture()
    {
        // The name has to equal the probe host set below, or the lookup is asked for a name
        // without this answer.
        m_lookup->setAnswer(QStringLiteral("probe.test"), {QHostAddress(QStringLiteral("192.0.2.1"))});
        m_prefs->setValues({{QStringLiteral("m3u_url_server"), server.url(QStringLiteral("/list.m3u")).toString()}});
        container = std::make_unique<ProviderContainer>();
        // The cast shares ownership of the same object, so values seeded later through the fixture
        // reach the store the container was given.
        container->overrideWithValue(secureStorageProvider, std::static_pointer_cast<SecureStorage>(m_secure));
        container->overrideWithValue(preferencesStoreProvider, std::static_pointer_cast<PreferencesStore>(m_prefs));
        // An empty optional means that no user is signed in.
        container->overrideWithValue(liveTvSignedInSessionProvider, std::optional<AuthSession>());
        container->overrideWithValue(liveReachabilityLookupProvider, std::static_pointer_cast<HostLookup>(m_lookup));
        container->overrideWithValue(liveReachabilityProbeHostProvider, QStringLiteral("probe.test"));
        ProviderContainer::setRoot(container.get());
    }
    ~LiveScreenFixture()
    {
        // Cleared first so that the root never points to a destroyed container; the container then
        // goes while the server and the stores still exist.
        ProviderContainer::setRoot(nullptr);
        container.reset();
    }

    // Values of the secure store (the live start-up preferences live there).
    void seedSecure(const QMap<QString, QString> &values) { m_secure->setValues(values); }

    // The path must stay the one the constructor wrote into the preferences.
    void servePlaylist(const QByteArray &m3u)
    {
        server.on("GET", QStringLiteral("/list.m3u"), ScriptedResponse::bytes(m3u, "audio/x-mpegurl"));
    }

    // The files of an HLS clip under `base` ("/ch0/"); the URL of its playlist.
    QString serveHls(const QString &base, const QMap<QString, QByteArray> &clip)
    {
        // Keys are appended to `base` as they are, so it needs both slashes: "/ch0/" and
        // "seg10.ts" give "/ch0/seg10.ts".
        for (auto it = clip.cbegin(); it != clip.cend(); ++it) {
            const bool playlist = it.key().endsWith(QStringLiteral(".m3u8"));
            server.on("GET", base + it.key(),
                      ScriptedResponse::bytes(it.value(), playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"));
        }
        // Assumes the clip has an index.m3u8; this is not checked.
        return server.url(base + QStringLiteral("index.m3u8")).toString();
    }

    // Public so that tests can build URLs for paths with no registered response and count the
    // requests made to them.
    ScriptedHttpServer server;
    std::unique_ptr<ProviderContainer> container;

private:
    std::shared_ptr<MemorySecureStorage> m_secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<MemoryPreferencesStore> m_prefs = std::make_shared<MemoryPreferencesStore>();
    std::shared_ptr<FakeHostLookup> m_lookup = std::make_shared<FakeHostLookup>();
};

// The host's QML: the screen inside the interface-mode scope and the TV key scope, optionally
// mirrored as the root view does for Arabic.
inline QByteArray liveScreenHostQml(bool tv, bool rightToLeft)
{
    // Each conditional is wrapped in QByteArray because two plain C strings cannot be joined with
    // +.
    QByteArray qml = "import QtQuick\nimport Orvane\nItem {\n"
                     "    AppUiModeScope.mode: "
                     + QByteArray(tv ? "AppUiMode.Tv" : "AppUiMode.Mobile")
                     + "\n"
                       "    LayoutMirroring.enabled: "
                     + QByteArray(rightToLeft ? "true" : "false")
                     + "\n"
                       "    LayoutMirroring.childrenInherit: true\n"
                       "    Component.onCompleted: Theme.tvMode = "
                     + QByteArray(tv ? "true" : "false")
                     + "\n"
                       "    TvShortcutScope {\n"
                       "        anchors.fill: parent\n"
                       "        tvMode: "
                     + QByteArray(tv ? "true" : "false")
                     + "\n"
                       "        LiveTvScreen { objectName: \"screen\"; anchors.fill: parent }\n"
                       "    }\n"
                       "}\n";
    return qml;
}

// The screen as the page of a navigator (the fullscreen page is pushed on it), optionally
// mirrored as the root view does for Arabic.
inline QByteArray liveScreenNavigatorHostQml(bool tv = true, bool rightToLeft = false)
{
    const QByteArray mode = tv ? "AppUiMode.Tv" : "AppUiMode.Mobile";
    const QByteArray tvFlag = tv ? "true" : "false";
    // The parentheses around the routes map make QML read it as an object, not as a block of
    // statements. The initial route must be one of its keys.
    return "import QtQuick\nimport Orvane\nItem {\n"
           "    AppUiModeScope.mode: "
           + mode + "\n    LayoutMirroring.enabled: " + QByteArray(rightToLeft ? "true" : "false")
           + "\n    LayoutMirroring.childrenInherit: true\n"
             "    Component.onCompleted: Theme.tvMode = "
           + tvFlag
           + "\n    TvShortcutScope {\n"
             "        anchors.fill: parent\n"
             "        tvMode: "
           + tvFlag
           + "\n        AppNavigator {\n"
             "            objectName: \"flow\"\n"
             "            anchors.fill: parent\n"
             "            initialRoute: \"/live\"\n"
             "            routes: ({ \"/live\": livePage })\n"
             "        }\n"
             "        Component {\n"
             "            id: livePage\n"
             "            LiveTvScreen { objectName: \"screen\" }\n"
             "        }\n"
             "    }\n"
             "}\n";
}
