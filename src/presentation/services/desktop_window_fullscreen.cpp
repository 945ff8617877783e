#include "presentation/services/desktop_window_fullscreen.h"

#include "platform/log/debug_log.h"
#include "platform/system/window_channel.h"

namespace {
WindowChannel *g_channel = nullptr;
} // namespace

void DesktopWindowFullscreen::setChannel(WindowChannel *channel) { g_channel = channel; }

WindowChannel *DesktopWindowFullscreen::channel() { return g_channel; }

QCoro::Task<> DesktopWindowFullscreen::setFullscreen(bool fullscreen)
{
    WindowChannel *channel = g_channel;
    if (!channel)
        co_return;
    try {
        // The answer (a boolean, or none when the host has no handler) is not used.
        co_await channel->invoke(QString::fromLatin1(WindowChannel::kSetFullscreen), QVariant(fullscreen));
    } catch (const WindowChannelError &error) {
        logDebug(u"DesktopWindowFullscreen", QStringLiteral("setFullscreen failed: ") + error.message());
    }
}
