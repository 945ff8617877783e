import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The players' seek bar: a slider over the player's position with the clock texts under it and,
// while focused, the two hint lines. Left and Right seek (faster while held), Up moves up; a
// drag seeks when released. Rules: PlayerSeekBarState.
Item {
    id: root

    property VideoPlayerController controller: null
    property string primaryHint: ""
    property string secondaryHint: ""
    readonly property alias barState: barState

    signal seek(var positionMs)
    signal interaction()
    signal moveUp()

    activeFocusOnTab: barState.hasPlayer
    implicitWidth: 600
    implicitHeight: barState.hasPlayer ? column.implicitHeight + 20 : 0
    visible: barState.hasPlayer

    PlayerSeekBarState {
        id: barState
        controller: root.controller
        focused: root.activeFocus
        onInteraction: root.interaction()
        onSeekRequested: (positionMs) => root.seek(positionMs)
        onMoveUpRequested: root.moveUp()
    }

    Keys.onPressed: (event) => {
        event.accepted = barState.handleKey(true, event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text)
    }
    Keys.onReleased: (event) => {
        event.accepted = barState.handleKey(false, event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text)
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: root.activeFocus ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        spacing: 4

        Slider {
            id: slider
            objectName: "seekSlider"
            width: parent.width
            height: 24
            focusPolicy: Qt.NoFocus
            from: 0
            to: Math.max(barState.sliderMaximum, 0)
            stepSize: 1
            value: barState.sliderValue
            onMoved: barState.dragMoved(value)
            onPressedChanged: if (!pressed) barState.dragReleased(value)
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: Theme.alpha(Theme.light, 0.3)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: Theme.focus
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 14
                height: 14
                radius: 7
                color: Theme.light
            }
        }

        Item {
            width: parent.width
            height: positionLabel.implicitHeight
            Text {
                id: positionLabel
                objectName: "seekPosition"
                anchors.left: parent.left
                text: barState.positionText
                color: Theme.light
                font.pixelSize: Theme.tvMode ? 16 : 13
            }
            Text {
                objectName: "seekDuration"
                anchors.right: parent.right
                text: barState.durationText
                color: Theme.light
                font.pixelSize: Theme.tvMode ? 16 : 13
            }
        }

        Text {
            visible: root.activeFocus
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.primaryHint
            color: Theme.focus
            font.bold: true
            font.pixelSize: Theme.tvMode ? 15 : 12
        }
        Text {
            visible: root.activeFocus && root.secondaryHint.trim().length > 0
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.secondaryHint
            color: Theme.alpha(Theme.light, 0.85)
            font.pixelSize: Theme.tvMode ? 13 : 11
        }
    }
}
