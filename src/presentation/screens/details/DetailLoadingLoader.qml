import QtQuick
import Orvane

// The loading view of a detail page, built while `active`: a spinner, or with `skeleton` the
// skeleton list with `message`. The list reads its message from this loader: this Qt's Loader
// cannot build a bound component, so nothing inside reaches an outer id.
Loader {
    property bool skeleton: false
    property string message: ""

    sourceComponent: skeleton ? skeletonView : spinnerView

    Component {
        id: spinnerView
        Item { AppSpinner { anchors.centerIn: parent; size: 36 } }
    }
    Component {
        id: skeletonView
        LoadingSkeletonList { itemCount: 10; message: (parent as DetailLoadingLoader).message }
    }
}
