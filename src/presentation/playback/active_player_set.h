#pragma once

#include "presentation/playback/video_player_adapter.h"

// The set of active player handles that a player keeps in step with the handle it shows: the
// process-wide PlaybackRegistry. Lets the controller manager report its active handle without
// including the registry. UI thread only.
class ActivePlayerSet {
public:
    // Removes `previous` (when given), then adds `next` (when given).
    virtual void replaceActiveVideoPlayerController(const VideoPlayerControllerPtr &next,
                                                    const VideoPlayerController *previous) = 0;
    virtual void unregisterVideoPlayerController(const VideoPlayerController *handle) = 0;

protected:
    ActivePlayerSet() = default;
    ~ActivePlayerSet() = default;
    ActivePlayerSet(const ActivePlayerSet &) = default;
    ActivePlayerSet &operator=(const ActivePlayerSet &) = default;
};
