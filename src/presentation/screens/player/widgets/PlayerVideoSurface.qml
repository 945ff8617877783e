import QtQuick
import Orvane

// The surface of the movie and series players: an error leaves it black, the screen's own error
// overlay speaks.
LetterboxedVideoSurface {
    unavailableText: qsTranslate("video_not_available", "Video not available")
}
