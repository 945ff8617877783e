pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The on-screen TV keyboard as a modal dialog over a TvKeyboardController: title, preview line,
// the key field and, on large screens, cancel and done buttons. A tap outside does not close it;
// it closes once, through the controller (done submits; cancel, Escape and the back keys
// cancel). Open it with showTvKeyboardDialog (C++) or TvKeyboard.open (QML).
Popup {
    id: dialog
    objectName: "tvKeyboardDialog"

    required property TvKeyboardController controller
    property string title
    property string hintText
    property bool obscureText: false
    property string doneLabel
    property string cancelLabel
    readonly property bool rightToLeft: UiSupport.rightToLeft

    TvKeyboardDialogMetrics {
        id: metrics
        screenSize: Qt.size(dialog.parent ? dialog.parent.width : 1920, dialog.parent ? dialog.parent.height : 1080)
    }

    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(metrics.maxContentWidth + leftPadding + rightPadding, parent.width - 2 * metrics.marginHorizontal) : 960
    height: parent ? Math.min(implicitHeight, parent.height - 2 * metrics.marginVertical) : implicitHeight
    leftPadding: metrics.paddingLeft
    rightPadding: metrics.paddingRight
    topPadding: metrics.paddingTop
    bottomPadding: metrics.paddingBottom

    background: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.surfaceContainerHigh
    }


    Flickable {
        anchors.fill: parent
        implicitHeight: area.implicitHeight
        contentHeight: area.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        TvKeyboardKeyArea {
            id: area
            objectName: "tvKeyboardArea"
            width: parent.width
            implicitHeight: column.implicitHeight
            height: implicitHeight
            focus: true
            LayoutMirroring.enabled: dialog.rightToLeft
            LayoutMirroring.childrenInherit: true
            controller: dialog.controller
            onBackRequested: dialog.controller.cancel()

            Column {
                id: column
                width: parent.width
                spacing: 0

                Text {
                    width: parent.width
                    text: dialog.title
                    visible: text.length > 0
                    font: Theme.headlineSmall
                    color: Theme.onSurface
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    bottomPadding: 12
                }

                TvKeyboardPreviewField {
                    objectName: "tvKeyboardPreview"
                    width: parent.width
                    lineRightToLeft: dialog.controller.previewRightToLeft
                    text: dialog.controller.previewText
                    showHint: dialog.controller.showHint
                    hintText: dialog.hintText
                }

                Item { width: 1; height: metrics.previewGap }

                Item {
                    id: keys
                    objectName: "tvKeyboardKeys"
                    width: parent.width
                    height: 5 * metrics.keyHeight + 4 * metrics.rowSpacing

                    Repeater {
                        id: keyRepeater
                        model: dialog.controller.keys
                        TvKeyboardKeyButton {
                            required property var modelData
                            required property int index
                            readonly property rect place: area.keyRect(modelData, keys.width, metrics.keyHeight, metrics.keySpacing, metrics.rowSpacing, dialog.rightToLeft)
                            objectName: "key_" + modelData.row + "_" + modelData.column
                            x: place.x
                            y: place.y
                            width: place.width
                            height: place.height
                            label: modelData.label
                            iconName: modelData.icon
                            compact: metrics.compact
                            onKeyPressed: dialog.controller.pressKey(modelData.row, modelData.column)
                        }
                    }
                }

                Item { width: 1; height: metrics.showActionButtons ? 14 : 0 }

                Row {
                    visible: metrics.showActionButtons
                    anchors.right: parent.right
                    spacing: 12
                    // Focus stops like the keys: the ring shows which one OK presses.
                    DialogActionFocusFrame {
                        objectName: "tvKeyboardCancelFrame"
                        AppTextButton {
                            objectName: "tvKeyboardCancel"
                            text: dialog.cancelLabel
                            onClicked: dialog.controller.cancel()
                        }
                    }
                    DialogActionFocusFrame {
                        objectName: "tvKeyboardDoneFrame"
                        AppFilledButton {
                            objectName: "tvKeyboardDone"
                            text: dialog.doneLabel
                            onClicked: dialog.controller.submit()
                        }
                    }
                }
            }
        }
    }

    function focusFirstKey() {
        const first = keyRepeater.itemAt(0)
        if (first)
            first.forceActiveFocus()
    }

    Connections {
        target: dialog.controller
        function onFinished() { dialog.close() }
        function onFocusFirstKeyRequested() { UiSupport.callLater(dialog.focusFirstKey) }
    }
    Binding { target: dialog.controller; property: "interfaceRightToLeft"; value: dialog.rightToLeft }
    onOpened: UiSupport.callLater(focusFirstKey)
}
