pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The category list of a library's wide layout: one focus stop per row, OK or a tap asks the
// screen for the category, the selected row stays centred and keeps the focus when the screen
// rebuilds the list. All decisions are in `nav` (CategoryNavigationState).
FocusScope {
    id: panel

    required property CategoryNavigationState nav
    readonly property real extent: nav.itemExtent

    function focusRow(row) {
        list.positionViewAtIndex(row, ListView.Contain)
        list.forceLayout()
        const item = list.itemAtIndex(row)
        if (item)
            item.takeFocus() // qmllint disable
    }

    Connections {
        target: panel.nav
        function onPanelScrollRequested(y) {
            scroll.stop()
            scroll.to = y - list.topMargin
            scroll.start()
        }
        function onRowFocusRequested(row) { panel.focusRow(row) }
    }
    Component.onCompleted: Qt.callLater(() => panel.nav.viewReady()) // qmllint disable

    ListView {
        id: list
        objectName: "categoryPanelList"
        anchors.fill: parent
        topMargin: 8
        bottomMargin: 8
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.nav.rows
        onHeightChanged: panel.nav.viewportHeight = height
        onContentHeightChanged: panel.nav.contentHeight = contentHeight + topMargin + bottomMargin

        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: 280
            easing.type: Easing.OutCubic
        }

        delegate: Item {
            id: slot
            required property int index
            required property var categoryId
            required property string name
            required property string focusName
            readonly property bool selected: categoryId === panel.nav.selectedId // qmllint disable
            width: ListView.view.width
            height: panel.extent

            function takeFocus() { row.forceActiveFocus() }

            TvFocusable {
                id: row
                objectName: slot.focusName
                anchors.fill: parent
                anchors.leftMargin: panel.nav.panelOuterH()
                anchors.rightMargin: panel.nav.panelOuterH()
                anchors.topMargin: panel.nav.panelOuterV()
                anchors.bottomMargin: panel.nav.panelOuterV()
                borderRadius: panel.nav.panelRadius()
                showFocusBorder: false
                activeFocusOnTab: true
                onTapped: panel.nav.selectRow(slot.categoryId)
                Keys.onPressed: (event) => {
                    const target = panel.nav.rowForKey(slot.index, event.key)
                    if (target < 0)
                        return
                    event.accepted = true
                    panel.focusRow(target)
                }
                onTvFocusedChanged: {
                    panel.nav.rowFocusChanged(slot.categoryId, tvFocused)
                    if (tvFocused && !scroll.running)
                        list.positionViewAtIndex(slot.index, ListView.Contain)
                }

                Rectangle {
                    anchors.fill: parent
                    radius: panel.nav.panelRadius()
                    color: slot.selected && row.tvFocused ? Theme.primary
                         : slot.selected ? Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g, Theme.primaryContainer.b, 0.56)
                         : Qt.rgba(Theme.surfaceContainerHigh.r, Theme.surfaceContainerHigh.g, Theme.surfaceContainerHigh.b,
                                   row.tvFocused ? 0.5 : 0.28)
                    border.width: row.tvFocused ? 2 : 1
                    border.color: row.tvFocused ? Theme.focus : Qt.rgba(1, 1, 1, 0.08)
                    Behavior on color { ColorAnimation { duration: 100 } }

                    readonly property color textColor: slot.selected && row.tvFocused ? Theme.onPrimary
                                                      : slot.selected ? Theme.onPrimaryContainer : Theme.onSurface
                    AppIcon {
                        id: icon
                        anchors.left: parent.left
                        anchors.leftMargin: panel.nav.panelPaddingH()
                        anchors.verticalCenter: parent.verticalCenter
                        name: panel.nav.iconFor(slot.categoryId, slot.selected)
                        size: panel.nav.panelIconSize()
                        color: slot.selected ? parent.textColor : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.95)
                    }
                    LoopingMarqueeText {
                        anchors.left: icon.right
                        anchors.leftMargin: panel.nav.panelPaddingH()
                        anchors.right: parent.right
                        anchors.rightMargin: panel.nav.panelPaddingH()
                        anchors.verticalCenter: parent.verticalCenter
                        text: slot.name
                        color: parent.textColor
                        active: row.tvFocused || slot.selected
                        font.pixelSize: panel.nav.panelFontSize()
                        font.weight: slot.selected ? Font.Bold : Font.DemiBold
                    }
                }
            }
        }
    }
}
