import QtQuick
import Orvane

// A network image decoded at the given size through the bounded image cache, with a caller's
// fallback for an empty address or a failed load and a placeholder while loading.
Item {
    id: root

    required property string imageUrl
    // Optional: undefined lets the parent's layout size the view.
    property var displayWidth
    property var displayHeight
    property int decodeWidth: 0
    property int decodeHeight: 0
    property int fit: Image.PreserveAspectCrop
    required property Component fallback
    // Null: a box of the display size with a centred 18 x 18 spinner.
    property Component placeholder: null

    readonly property bool firstFrameShown: viewState.firstFrameShown
    readonly property bool showsFallback: viewState.showsFallback
    readonly property bool showsPlaceholder: viewState.showsPlaceholder
    readonly property bool showsImage: viewState.showsImage

    implicitWidth: typeof displayWidth === "number" ? displayWidth : 0
    implicitHeight: typeof displayHeight === "number" ? displayHeight : 0
    clip: true

    LowEndNetworkImageState {
        id: viewState
        imageUrl: root.imageUrl
        decodeWidth: root.decodeWidth
        decodeHeight: root.decodeHeight
        imageStatus: image.status
    }

    Image {
        id: image
        anchors.fill: parent
        source: viewState.source
        // The toolkit's own pixmap cache has no limits; the provider's cache holds the images.
        cache: false
        asynchronous: true
        fillMode: root.fit
        visible: viewState.showsImage
    }

    Loader {
        anchors.fill: parent
        active: viewState.showsPlaceholder
        sourceComponent: root.placeholder ? root.placeholder : defaultPlaceholder
    }

    Loader {
        anchors.fill: parent
        active: viewState.showsFallback
        sourceComponent: root.fallback
    }

    Component {
        id: defaultPlaceholder

        Item {
            Canvas {
                id: spinner
                objectName: "lowEndNetworkImageSpinner"
                anchors.centerIn: parent
                width: 18
                height: 18
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 2
                    ctx.strokeStyle = Theme.light
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, (width - ctx.lineWidth) / 2, 0, Math.PI * 1.5)
                    ctx.stroke()
                }

                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: spinner.visible
                }
            }
        }
    }
}
