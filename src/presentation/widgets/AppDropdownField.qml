pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane

// A drop-down field the remote drives: one focus stop showing the label and the chosen option;
// OK or a tap opens its menu below it with the chosen option highlighted; inside the menu Up and
// Down move, OK chooses, back closes without a choice (DropdownMenuCursor holds those rules).
// The field never changes `currentIndex` itself: it emits `activated(index)`, the owner binds
// the new index back.
TvFocusable {
    id: field

    property string labelText
    property var options: []            // list of texts (a short, fixed list)
    property int currentIndex: -1
    property string placeholderText
    readonly property bool menuOpen: menu.opened
    // The look, for fields that colour themselves by focus and value.
    property color fillColor: Theme.surfaceContainerHigh
    property color frameColor: field.tvFocused ? Theme.primary : Theme.hairline
    property real frameWidth: 1
    property color labelColor: Theme.onSurfaceVariant
    property bool labelBold: false
    property color valueColor: Theme.onSurface
    property bool valueBold: false
    property color chevronColor: Theme.onSurfaceVariant
    property color menuColor: Theme.surfaceContainerHighest
    signal activated(int index)

    implicitWidth: 240
    implicitHeight: Theme.tvMode ? 64 : 56
    borderRadius: 12
    activeFocusOnTab: true
    onTapped: open()

    function open() {
        cursor.highlightedIndex = Math.max(0, field.currentIndex)
        menu.open()
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: field.fillColor
        border.width: field.frameWidth
        border.color: field.frameColor

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                visible: field.labelText.length > 0
                text: field.labelText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                color: field.labelColor
                font.family: Theme.labelMedium.family
                font.pixelSize: Theme.labelMedium.pixelSize
                font.weight: field.labelBold ? Font.Bold : Theme.labelMedium.weight
            }
            Text {
                objectName: field.objectName + "Value"
                width: parent.width
                text: field.currentIndex >= 0 && field.currentIndex < field.options.length
                      ? field.options[field.currentIndex] : field.placeholderText
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: field.valueColor
                font.family: Theme.bodyLarge.family
                font.pixelSize: Theme.bodyLarge.pixelSize
                font.weight: field.valueBold ? Font.Bold : Theme.bodyLarge.weight
            }
        }
        AppIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: 24
            color: field.chevronColor
        }
    }

    DropdownMenuCursor {
        id: cursor
        count: field.options.length
        onHighlightedIndexChanged: if (menu.opened) list.positionViewAtIndex(highlightedIndex, ListView.Contain)
    }

    Popup {
        id: menu
        objectName: field.objectName + "Menu"
        parent: field
        y: field.height + 4
        width: field.width
        height: Math.min(list.contentHeight + 16, 6 * 48 + 16)
        padding: 8
        // Kept inside the window: near its bottom edge the list moves up.
        margins: 8
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onOpened: list.positionViewAtIndex(cursor.highlightedIndex, ListView.Contain)
        onClosed: field.forceActiveFocus()
        background: Rectangle {
            radius: 12
            color: field.menuColor
            border.width: 1
            border.color: Theme.hairline
        }
        ListView {
            anchors.fill: parent
            id: list
            LayoutMirroring.enabled: field.LayoutMirroring.enabled
            LayoutMirroring.childrenInherit: true
            clip: true
            focus: true
            model: field.options
            currentIndex: cursor.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            Keys.onPressed: (event) => {
                const action = cursor.handleKeyEvent(true, event.key, event.modifiers, event.isAutoRepeat,
                                                     event.nativeScanCode, event.text)
                event.accepted = true
                if (action === DropdownMenuCursor.Chosen) {
                    const index = cursor.highlightedIndex
                    menu.close()
                    field.activated(index)
                } else if (action === DropdownMenuCursor.Dismissed) {
                    menu.close()
                }
            }
            Keys.onReleased: (event) => { event.accepted = true }
            delegate: Rectangle {
                id: option
                required property int index
                required property string modelData
                objectName: field.objectName + "Option_" + index
                width: ListView.view.width
                height: 48
                radius: 8
                readonly property bool highlighted: index === cursor.highlightedIndex
                color: highlighted ? Theme.alpha(Theme.primary, 0.22) : "transparent"
                border.width: highlighted && Theme.tvMode ? Theme.focusBorderWidth : 0
                border.color: Theme.focus
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: tick.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.modelData
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font: option.index === field.currentIndex ? Theme.titleSmall : Theme.bodyLarge
                }
                AppIcon {
                    id: tick
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: option.index === field.currentIndex
                    name: "check"
                    size: 20
                    color: Theme.primary
                }
                TapHandler {
                    // Closed once the touch has ended: closing inside the release would hand
                    // what is left of it to the item below and lose the next touch.
                    onTapped: UiSupport.callLater(option.choose)
                }
                function choose() {
                    menu.close()
                    field.activated(option.index)
                }
            }
        }
    }
}
