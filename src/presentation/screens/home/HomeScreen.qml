pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// The home hub ("/home"): opens the sections shell for the stored section at once; after the
// shell is popped it shows the four section tiles with the last shown one focused and selected.
// Back asks whether to leave the application.
Item {
    id: screen
    objectName: "homeScreen"

    readonly property bool compact: height < 760

    HomeHubModel {
        id: hub
        navigator: screen.AppNavigator.navigator
        shellComponent: shellPage
        onFocusTileRequested: (index) => UiSupport.callLater(screen.focusTile, index)
    }

    SectionTiles {
        id: tiles
        viewportHeight: screen.height
        rightToLeft: UiSupport.rightToLeft
        ready: true
    }

    ExitConfirmation {
        id: exit
        source: "homeScreen:exitApp"
        onShowRequested: exitDialog.open()
    }

    AppNavigator.canPop: false
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop) exit.request() }

    function focusTile(index) {
        const tile = tileRepeater.itemAt(index)
        if (tile)
            tile.forceActiveFocus()
    }

    Component {
        id: shellPage
        SectionsShellScreen { }
    }

    KelvoBackdrop { anchors.fill: parent }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: screen.width < 720 ? 16 : 20
        anchors.rightMargin: screen.width < 720 ? 16 : 20
        anchors.topMargin: screen.compact ? 14 : 20
        anchors.bottomMargin: screen.compact ? 14 : 20
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(920, scroller.width)
            x: (scroller.width - width) / 2
            y: Math.max(0, (scroller.height - implicitHeight) / 2)
            spacing: 0

            OrvaneBrandHero {
                width: parent.width
                height: implicitHeight
                title: ""
                subtitle: qsTranslate("startup_select_watch", "Select what you want to watch")
            }
            Item { width: 1; height: screen.compact ? 18 : 22 }

            Rectangle {
                objectName: "homeTilePanel"
                width: parent.width
                height: tileFlow.implicitHeight + tiles.panelPaddingTop + tiles.panelPaddingBottom
                radius: 30
                color: Theme.alpha(Theme.surfaceContainerLow, 0.48)
                border.color: Theme.hairline

                Grid {
                    id: tileFlow
                    readonly property real room: parent.width - tiles.panelPaddingLeft - tiles.panelPaddingRight
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: tiles.panelPaddingTop
                    columns: tiles.columnsFor(room)
                    spacing: tiles.tileSpacing

                    Repeater {
                        id: tileRepeater
                        model: tiles.actions
                        delegate: OrvaneActionTile {
                            required property var modelData
                            objectName: "home_section_" + modelData.index
                            width: tiles.tileWidth
                            minimumHeight: tiles.tileHeight
                            iconPadding: tiles.iconPadding
                            labelGap: tiles.labelGap
                            label: qsTranslate(modelData.key, modelData.label)
                            iconSource: modelData.icon
                            accent: modelData.accent
                            selected: hub.currentIndex === modelData.index
                            enabled: !hub.opening
                            scrollView: scroller
                            onTriggered: hub.openSection(modelData.index)
                            Keys.onPressed: (event) => {
                                const d = tiles.decide(event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text, modelData.index)
                                if (!d.handled)
                                    return
                                event.accepted = true
                                if (d.activate)
                                    hub.openSection(modelData.index)
                                else if (d.focusIndex >= 0)
                                    screen.focusTile(d.focusIndex)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: screen.compact ? 12 : 16 }
            Text {
                objectName: "homeStatusLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTranslate(hub.statusKey, hub.statusFallback)
                font: Theme.bodySmall
                color: Theme.alpha(Theme.onSurfaceVariant, 0.82)
            }
        }
    }

    ExitConfirmDialog {
        id: exitDialog
        confirmation: exit
    }
}
