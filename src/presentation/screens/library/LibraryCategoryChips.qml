pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The category chips of a library's narrow layout: a chip asks the screen for its category
// without moving the row; a selection made elsewhere scrolls the row to the selected chip.
FocusScope {
    id: chips

    required property CategoryNavigationState nav
    // Off while the wide layout shows the panel instead: the hidden row builds no chips.
    property bool active: true
    implicitHeight: 64

    Connections {
        target: chips.nav
        function onChipScrollRequested(x) {
            if (chips.LayoutMirroring.enabled) {
                list.positionViewAtIndex(chips.nav.selectedRow, ListView.Contain)
                return
            }
            scroll.stop()
            scroll.to = x - list.leftMargin
            scroll.start()
        }
    }
    Component.onCompleted: UiSupport.callLater(() => chips.nav.viewReady())
    onActiveChanged: if (active) UiSupport.callLater(() => chips.nav.viewReady())

    ListView {
        id: list
        objectName: "categoryChipList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        topMargin: 12
        bottomMargin: 12
        spacing: 10
        clip: true
        keyNavigationEnabled: false
        model: chips.active ? chips.nav.rows : null
        onWidthChanged: chips.nav.viewportWidth = width
        onContentWidthChanged: chips.nav.contentWidth = contentWidth + leftMargin + rightMargin

        NumberAnimation {
            id: scroll
            target: list
            property: "contentX"
            duration: 300
            easing.type: Easing.InOutQuad
        }

        delegate: TvFocusable {
            id: chip
            required property int index
            required property var categoryId
            required property string name
            required property string focusName
            readonly property bool selected: categoryId === chips.nav.selectedId
            objectName: "chip_" + focusName
            height: ListView.view.height - 24
            width: content.implicitWidth + 28
            borderRadius: 20
            activeFocusOnTab: true
            onTapped: chips.nav.chooseChip(chip.categoryId)
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: chip.selected ? Theme.primary : Theme.surfaceContainerHigh
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 8
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.selected ? "folder_open" : "folder"
                        size: 16
                        color: chip.selected ? Theme.onPrimary : Theme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.name
                        textFormat: Text.PlainText
                        color: chip.selected ? Theme.onPrimary : Theme.onSurface
                        font.pixelSize: Theme.labelLarge.pixelSize
                        font.weight: chip.selected ? Font.Bold : Font.Normal
                    }
                }
            }
        }
    }
}
