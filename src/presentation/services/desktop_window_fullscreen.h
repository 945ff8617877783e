#pragma once

#include <QCoroTask>

class WindowChannel;

// Switches the desktop window in and out of full screen through the host's window channel
// ("orvane/window", method "setFullscreen"). A host without the handler (or no channel at all)
// ignores the call; a platform error from the host is logged and swallowed. UI thread only.
class DesktopWindowFullscreen {
public:
    // The channel the application's composition root set up (not owned); nullptr for none.
    static void setChannel(WindowChannel *channel);
    [[nodiscard]] static WindowChannel *channel();

    static QCoro::Task<> setFullscreen(bool fullscreen);
};
