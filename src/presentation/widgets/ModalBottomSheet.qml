pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The shared modal bottom sheet (opened by showModalBottomSheet / AppModals.sheet): its rows at
// the bottom of the window, as tall as they are. A row that answers closes the sheet with its
// answer; a header row takes no focus. The first answering row has focus when it opens. A tap
// outside, Escape or back closes it with no answer.
Popup {
    id: sheet
    objectName: "modalBottomSheet"

    required property ModalAnswer answer
    required property ModalSheetRowsModel rows
    property bool rightToLeft: false

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: Math.min(parent ? parent.width : 560, 640)
    x: ((parent ? parent.width : width) - width) / 2
    y: (parent ? parent.height : height) - height
    margins: 0
    topPadding: 12
    bottomPadding: 16
    leftPadding: 8
    rightPadding: 8

    onOpened: {
        const first = list.itemAtIndex(rows.firstActionableRow())
        if (first)
            first.forceActiveFocus()
    }
    onClosed: answer.dismiss()

    background: Rectangle {
        color: Theme.surfaceContainerHigh
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        // Square lower corners: the sheet sits on the window's bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    ListView {
        anchors.fill: parent
        id: list
        LayoutMirroring.enabled: sheet.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitHeight: contentHeight
        interactive: false
        model: sheet.rows
        delegate: TvFocusable {
            id: row
            required property int index
            required property string icon
            required property string title
            required property string subtitle
            required property bool actionable
            objectName: "modalSheetRow_" + index
            width: ListView.view.width
            height: subtitle.length > 0 ? 64 : 56
            enabled: true
            activeFocusOnTab: actionable
            showFocusBorder: actionable
            onTapped: {
                if (!actionable)
                    return
                sheet.answer.answer(sheet.rows.answerAt(index))
                sheet.close()
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: row.tvFocused && row.actionable ? Theme.surfaceContainerHighest : "transparent"
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    AppIcon {
                        visible: row.icon.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.icon
                        size: 24
                        mirrored: row.LayoutMirroring.enabled
                        color: Theme.onSurface
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (row.icon.length > 0 ? 40 : 0)
                        Text {
                            objectName: "modalSheetRowTitle_" + row.index
                            width: parent.width
                            text: row.title
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.onSurface
                            font: row.actionable ? Theme.bodyLarge : Theme.titleMedium
                        }
                        Text {
                            visible: row.subtitle.length > 0
                            width: parent.width
                            text: row.subtitle
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.onSurfaceVariant
                            font: Theme.bodyMedium
                        }
                    }
                }
            }
        }
    }
}
