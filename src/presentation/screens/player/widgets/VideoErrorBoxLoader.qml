import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The error box over the video: the error text and a Retry button, built while `active`. The box
// reads its inputs from this loader: this Qt's Loader cannot build a bound component, so nothing
// inside reaches an outer id.
Loader {
    property string errorText: ""
    property string retryLabel: "Retry"

    signal retryRequested()

    sourceComponent: errorBox

    Component {
        id: errorBox

        FocusScope {
            id: box
            readonly property VideoErrorBoxLoader loader: parent as VideoErrorBoxLoader
            // The Loader's focus reaches Retry.
            focus: true
            Rectangle {
                objectName: "playerErrorBox"
                anchors.centerIn: parent
                width: Math.min(parent.width - 32, Math.max(errorLabel.implicitWidth, retryButton.implicitWidth) + 36)
                height: errorLabel.implicitHeight + 10 + retryButton.implicitHeight + 32
                radius: 14
                color: Theme.alpha(Theme.dark, 0.72)
                border.width: 1
                border.color: Theme.videoErrorBorder

                Text {
                    id: errorLabel
                    objectName: "playerErrorText"
                    anchors.top: parent.top
                    anchors.topMargin: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width - 24)
                    text: box.loader.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.light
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
                    text: box.loader.retryLabel
                    font.weight: Font.Bold
                    onClicked: box.loader.retryRequested()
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
}
