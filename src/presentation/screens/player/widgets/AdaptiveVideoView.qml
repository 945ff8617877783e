import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The live video view: the common surface with an error box holding a Retry button, and an
// optional fullscreen button at the top right.
Item {
    id: root

    property VideoPlayerController controller: null
    property string playerError: ""
    property bool hasFullscreenAction: false
    property bool isFullscreen: false
    property bool showFullscreenButton: true
    property color backgroundColor: "black"
    property string unavailableText: "Live stream unavailable. Tap Retry."
    property string fullscreenLabel: "Fullscreen"
    property string exitFullscreenLabel: "Exit fullscreen"
    property string retryLabel: "Retry"
    // Retry takes the focus when the error box appears (the fullscreen page: no other stop).
    property bool retryTakesFocus: false
    readonly property int mode: surface.mode

    // Retry takes the focus if the error box shows now.
    function focusRetry() { surface.focusErrorView() }

    signal playbackError(string text)
    signal retryRequested()
    signal fullscreenToggled()

    LetterboxedVideoSurface {
        id: surface
        anchors.fill: parent
        controller: root.controller
        externalError: root.playerError
        backgroundColor: root.backgroundColor
        unavailableText: root.unavailableText
        errorView: errorOverlay
        errorViewTakesFocus: root.retryTakesFocus
        onPlaybackError: (text) => root.playbackError(text)
    }

    Component {
        id: errorOverlay

        FocusScope {
            // The Loader's focus reaches Retry.
            focus: true
            Rectangle {
                objectName: "playerErrorBox"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, Math.max(errorLabel.implicitWidth, retryButton.implicitWidth) + 36)
                height: errorLabel.implicitHeight + 10 + retryButton.implicitHeight + 32
                radius: 14
                color: Qt.rgba(0, 0, 0, 0.72)
                border.width: 1
                border.color: Qt.rgba(1, 0.32, 0.32, 0.75)

                Text {
                    id: errorLabel
                    objectName: "playerErrorText"
                    anchors.top: parent.top
                    anchors.topMargin: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width - 24)
                    text: surface.surface.errorText // qmllint disable unqualified
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }

                Button {
                    id: retryButton
                    objectName: "playerRetryButton"
                    focus: true
                    anchors.top: errorLabel.bottom
                    anchors.topMargin: 10
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.retryLabel // qmllint disable unqualified
                    font.weight: Font.Bold
                    onClicked: root.retryRequested() // qmllint disable unqualified
                    contentItem: Text {
                        text: retryButton.text
                        font: retryButton.font
                        color: Theme.onPrimary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 96
                        implicitHeight: 36
                        radius: 18
                        color: retryButton.down ? Qt.darker(Theme.primary, 1.2) : Theme.primary
                        // The remote's focus ring.
                        border.width: retryButton.activeFocus && Theme.tvMode ? Theme.focusBorderWidth : 0
                        border.color: Theme.focus
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "fullscreenButton"
        visible: root.hasFullscreenAction && root.showFullscreenButton
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.topMargin: root.isFullscreen ? 26 : 12
        width: 36
        height: 36
        radius: 18
        color: Qt.rgba(0, 0, 0, 0.55)

        Text {
            anchors.centerIn: parent
            text: root.isFullscreen ? "\u2199" : "\u2922"
            color: "white"
            font.pixelSize: 18
        }

        ToolTip.visible: fullscreenTap.hovered
        ToolTip.text: root.isFullscreen ? root.exitFullscreenLabel : root.fullscreenLabel

        HoverHandler { id: fullscreenTap }
        TapHandler { onTapped: root.fullscreenToggled() }
    }
}
