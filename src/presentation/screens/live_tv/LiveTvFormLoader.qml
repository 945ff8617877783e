import QtQuick
import Orvane

// The Live TV body's form: the TV columns or the mobile form, by the screen state's layout. The
// forms read their inputs from this loader: this Qt's Loader cannot build a bound component, so
// nothing inside reaches an outer id.
Loader {
    id: loader

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    property real rowExtent: 0
    readonly property bool tv: screenState.tvLayout
    // The player of the form on show.
    readonly property PlayerPanel playerPanel: !item ? null
        : tv ? (item as LiveTvTvForm).playerPanel : (item as LiveTvMobileForm).playerPanel

    sourceComponent: tv ? tvForm : mobileForm

    Component {
        id: mobileForm
        LiveTvMobileForm {
            screenState: (parent as LiveTvFormLoader).screenState
            controller: (parent as LiveTvFormLoader).controller
        }
    }

    Component {
        id: tvForm
        LiveTvTvForm {
            screenState: (parent as LiveTvFormLoader).screenState
            controller: (parent as LiveTvFormLoader).controller
            rowExtent: (parent as LiveTvFormLoader).rowExtent
        }
    }
}
