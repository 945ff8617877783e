/*
 * Wires the fakes a player needs into one object and hands them out through services(). Every
 * engine the platform creates passes through onCreate, which reads the failure and hold switches
 * at that moment, so a test sets them before the attempt they should affect. The constructor also
 * points the process-wide Qt message handler at this object's logs, and the destructor puts the
 * former handler back. Because that state is global, fixtures must not overlap, and a player built
 * from services() must be gone before its fixture.
 */
#pragma once

// A movie or series player over fake engines, a fake wake lock and a fake host lookup, in
// virtual time. Debug lines are collected so tests can read the reasons the players log.

#include "platform/async/clock.h"
#include "support/fake_video_engine.h"
#include "platform/system/host_lookup.h"
#include "platform/system/screen_wake_lock.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/services/playback_registry.h"

#include <QHostAddress>
#include <QSet>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace PlayerFixtureLog {
inline QStringList *lines = nullptr;
inline QtMessageHandler previous = nullptr;

inline void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Debug lines stop here once they are collected; warnings and other types go on to the handler
    // that was installed before.
    if (type == QtDebugMsg && lines) {
        *lines << message;
        return;
    }
    if (previous)
        previous(type, context, message);
}
} // namespace PlayerFixtureLog

class PlayerFixture {
public:
    static inline const QString probeHost = QStringLiteral("probe.test");

    PlayerFixture()
        : m_useClock(clock)
        , m_usePlatform(platform)
    {
        PlayerFixtureLog::lines = &logs;
        PlayerFixtureLog::previous = qInstallMessageHandler(PlayerFixtureLog::handler);
        platform.onCreate = [this](FakeVideoEngine &engine) {
            const bool withHeaders = !engine.source().headers.isEmpty();
            if (failAll || failing.contains(engine.source().url) || (withHeaders && failWithHeaders))
                engine.behaviour().initializeMode = FakeVideoEngine::InitializeMode::fail;
            // Tested last, so hold wins over fail when both apply to an engine.
            if (holdAll)
                engine.behaviour().initializeMode = FakeVideoEngine::InitializeMode::hold;
        };
    }

    ~PlayerFixture()
    {
        // The handler is taken out before its target list is cleared, and both happen before the
        // logs member is destroyed.
        qInstallMessageHandler(PlayerFixtureLog::previous);
        PlayerFixtureLog::lines = nullptr;
    }

    PlayerServices services() { return PlayerServices{&registry, &wakeLock, &lookup, probeHost}; }

    void setProbeHostResolves(bool resolves)
    {
        // Replacing the whole lookup drops its answers, yet the pointer given out by services()
        // stays valid because the object is assigned in place.
        if (resolves)
            lookup.setAnswer(probeHost, {QHostAddress(QStringLiteral("192.0.2.7"))});
        else
            lookup = FakeHostLookup();
    }

    static FakeVideoEngine *engineOf(VideoPlayerController *handle)
    {
        return handle ? qobject_cast<FakeVideoEngine *>(handle->engine()) : nullptr;
    }

    // Changes the active engine's value as the native player would.
    static void publish(MoviePlayerController &player, const std::function<void(VideoPlayerValue &)> &change)
    {
        FakeVideoEngine *engine = engineOf(player.videoController());
        if (!engine)
            qFatal("no active engine");
        // Works on a copy of the current value, so fields the change leaves alone keep what the
        // engine last reported.
        VideoPlayerValue value = engine->value();
        change(value);
        engine->publish(value);
    }

    // Sources of the engines made so far, as "url|with headers" or "url|no headers".
    QStringList attempts() const
    {
        QStringList out;
        for (const auto &engine : platform.engines()) {
            // Null entries are skipped, so the result can be shorter than the number of engines
            // created.
            if (engine)
                out << engine->source().url
                           + (engine->source().headers.isEmpty() ? QStringLiteral("|no headers")
                                                                 : QStringLiteral("|with headers"));
        }
        return out;
    }

    // Debug lines holding `text`.
    QStringList logsWith(const QString &text) const
    {
        QStringList out;
        for (const QString &line : logs) {
            if (line.contains(text))
                out << line;
        }
        return out;
    }

    VirtualClock clock{1000000};
    FakeVideoPlatform platform;
    PlaybackRegistry registry;
    FakeScreenWakeLock wakeLock;
    FakeHostLookup lookup;
    QStringList logs;
    QSet<QString> failing;
    bool failAll = false;
    bool failWithHeaders = false;
    bool holdAll = false;

private:
    // Declared after clock and platform: members are destroyed in reverse order, so both overrides
    // end while their targets still exist.
    ClockOverride m_useClock;
    VideoPlayerPlatformOverride m_usePlatform;
};
