/*
 * Holds the engine base's value store, the stream URL check and the choice of platform. That
 * choice rests on one process-wide pointer: null means the built-in libmpv platform, and both
 * setInstance and the scoped override write it.
 */
#include "platform/media/video_player_engine.h"

#include "platform/media/mpv_video_engine.h"

namespace {
VideoPlayerPlatform *g_installed = nullptr;
} // namespace

VideoPlayerEngine::VideoPlayerEngine(QObject *parent)
    : QObject(parent)
{}

VideoPlayerEngine::~VideoPlayerEngine() = default;

void VideoPlayerEngine::setValue(const VideoPlayerValue &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

const QStringList &playableStreamSchemes()
{
    static const QStringList schemes{QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),
                                     QStringLiteral("rtmps"), QStringLiteral("rtsp"),  QStringLiteral("udp"),
                                     QStringLiteral("rtp")};
    return schemes;
}

bool isPlayableStreamUrl(const QUrl &url)
{
    return url.isValid() && playableStreamSchemes().contains(url.scheme().toLower()) && !url.host().isEmpty();
}

VideoPlayerPlatform::~VideoPlayerPlatform() = default;

VideoPlayerPlatform &VideoPlayerPlatform::instance()
{
    if (g_installed)
        return *g_installed;
    // Built on the first call that finds nothing installed, so a run with a fake installed
    // throughout does not create it.
    static MpvVideoPlatform mpv;
    return mpv;
}

void VideoPlayerPlatform::setInstance(VideoPlayerPlatform *platform) { g_installed = platform; }

VideoPlayerPlatformOverride::VideoPlayerPlatformOverride(VideoPlayerPlatform &platform)
    : m_previous(g_installed)
{
    g_installed = &platform;
}

// Restores what was installed before, so nested overrides must end in reverse order.
VideoPlayerPlatformOverride::~VideoPlayerPlatformOverride() { g_installed = m_previous; }

#include "moc_video_player_engine.cpp"
