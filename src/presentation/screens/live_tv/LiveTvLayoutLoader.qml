import QtQuick
import Orvane

// Builds the Live TV body while active. The layout reads its inputs from this loader: this Qt's
// Loader cannot build a bound component, so nothing inside reaches an outer id.
Loader {
    required property LiveTvScreenState screenState
    required property LiveTvController controller

    sourceComponent: LiveTvLayout {
        screenState: (parent as LiveTvLayoutLoader).screenState
        controller: (parent as LiveTvLayoutLoader).controller
    }
}
