import QtQuick
import Orvane

// The players' error card, shown while the controller has an error: "Video not available" with
// Retry and Back. The controller's own message is never shown.
Item {
    id: root

    property PlayerScreenState screenState: null
    readonly property bool shown: screenState !== null && screenState.player !== null
                                  && screenState.player.errorMessage.trim().length > 0
    readonly property alias retryButton: retryButton

    anchors.fill: parent
    visible: shown

    Rectangle {
        objectName: "playerErrorCard"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 32)
        height: column.implicitHeight + 48
        radius: 16
        color: Theme.alpha(Theme.background, 0.9)
        border.width: 1
        border.color: Theme.alpha(Theme.light, 0.14)

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 48
                color: Theme.alert
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTranslate("video_not_available", "Video not available")
                color: Theme.light
                font: Theme.titleMedium
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                TvActionButton {
                    id: retryButton
                    objectName: "errorRetry"
                    icon: "refresh"
                    label: qsTranslate("retry", "Retry")
                    rightTarget: backButton
                    downTarget: retryButton
                    onPressed: if (root.screenState) root.screenState.retryPlayback()
                }
                TvActionButton {
                    id: backButton
                    objectName: "errorBack"
                    icon: "arrow_back"
                    label: qsTranslate("back", "Back")
                    leftTarget: retryButton
                    downTarget: backButton
                    onPressed: if (root.screenState) root.screenState.requestExitPlayback()
                }
            }
        }
    }
}
