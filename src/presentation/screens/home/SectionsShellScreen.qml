pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvane

// The four sections: a sidebar in the TV interface, a bottom bar in the mobile one. A section's
// page is built on its first visit and kept while the shell exists. No back handling of its
// own: back pops it to the hub.
Item {
    id: shellScreen
    objectName: "sectionsShell"
    property int initialIndex: 0

    SectionsShellModel { id: shell; initialIndex: shellScreen.initialIndex }
    SectionTiles { id: sections }

    readonly property bool tv: AppUiModeScope.tv

    Rectangle { anchors.fill: parent; color: Theme.canvas }

    ShellSidebar {
        id: sidebar
        visible: shellScreen.tv
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: shellScreen.tv ? 80 : 0
        items: sections.actions
        selectedIndex: shell.selectedIndex
        onSelected: (index) => shell.selectTab(index)
    }
    Rectangle {
        id: divider
        visible: shellScreen.tv
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        width: shellScreen.tv ? 1 : 0
        color: Theme.divider
    }

    StackLayout {
        id: stack
        anchors.top: parent.top
        anchors.bottom: shellScreen.tv ? parent.bottom : bottomBar.top
        anchors.left: divider.right
        anchors.right: parent.right
        currentIndex: shell.selectedIndex

        Repeater {
            model: sections.actions
            delegate: SectionPageLoader {
                active: (shell.visitedMask & (1 << modelData.index)) !== 0
            }
        }
    }

    // The mobile bottom bar.
    Rectangle {
        id: bottomBar
        objectName: "bottomNavigationBar"
        visible: !shellScreen.tv
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: shellScreen.tv ? 0 : (Theme.navigationBarHeight > 0 ? Theme.navigationBarHeight : 72)
        color: Theme.navigationBar

        Row {
            anchors.fill: parent
            Repeater {
                model: sections.actions
                delegate: TvFocusable {
                    id: destination
                    required property var modelData
                    readonly property bool selected: shell.selectedIndex === modelData.index
                    objectName: "bottom_nav_" + modelData.index
                    width: bottomBar.width / 4
                    height: bottomBar.height
                    onTapped: shell.selectTab(modelData.index)
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 56
                            height: 30
                            radius: 15
                            color: destination.selected ? Theme.navigationIndicator : "transparent"
                            SectionGlyph {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                kind: destination.modelData.glyph
                                filled: destination.selected
                                colour: destination.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTranslate(destination.modelData.key, destination.modelData.label)
                            font: Theme.labelMedium
                            color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
