pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// The first page of the start-up home flow: runs the start-up synchronisation after its first
// frame and shows the saved accounts, the synchronisation's progress and, once ready, the four
// section tiles. Back asks whether to leave the application.
Item {
    id: screen
    objectName: "startupLauncherScreen"

    signal sectionChosen(int index)

    readonly property bool compact: height < 760

    StartupControllerHandle { id: startup }
    readonly property var controller: startup.controller

    StartupLauncherModel {
        id: model
        status: screen.controller ? screen.controller.status : StartupStatus.Idle
        progress: screen.controller ? screen.controller.progress : 0
        onFocusFirstTileRequested: UiSupport.callLater(screen.focusTile, 0)
    }

    SectionTiles {
        id: tiles
        viewportHeight: screen.height
        rightToLeft: UiSupport.rightToLeft
        ready: model.ready
    }

    ExitConfirmation {
        id: exit
        source: "startupLauncher:exitApp"
        onShowRequested: exitDialog.open()
    }

    AppNavigator.canPop: false
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop) exit.request() }

    Component.onCompleted: UiSupport.callLater(screen.startSync)
    function startSync() { if (screen.controller) screen.controller.startSync() }
    onControllerChanged: if (controller && model.status === StartupStatus.Idle) UiSupport.callLater(screen.startSync)

    function focusTile(index) {
        const tile = tileRepeater.itemAt(index)
        if (tile)
            tile.forceActiveFocus()
    }
    function choose(index) {
        if (model.ready)
            screen.sectionChosen(index)
    }

    KelvoBackdrop { anchors.fill: parent }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 2 * column.y)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(860, screen.width - 32)
            x: (screen.width - width) / 2
            y: Math.max(16, (scroller.height - implicitHeight) / 2)
            spacing: screen.compact ? 14 : 18

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: screen.compact ? 78 : 92
                width: height
                source: "qrc:/Orvane/assets/images/icon.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Accessible.name: "Orvane"
            }

            StartupStatusCard {
                objectName: "accountsCard"
                width: parent.width
                icon: model.accountsIcon
                title: model.accountsTitle
                summary: model.accountsSummary
                detail: model.accountsDetail
                pill: model.accountsPill
                accent: model.accountsErrorAccent ? Theme.error : model.accountsAccent
                busy: model.accountsBusy
            }

            // The synchronisation card.
            Rectangle {
                objectName: "syncCard"
                width: parent.width
                implicitHeight: syncColumn.implicitHeight + 32
                radius: 20
                color: Theme.alpha(Theme.light, 0.05)
                border.color: Theme.hairline

                Column {
                    id: syncColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12

                    Item {
                        width: parent.width
                        height: Math.max(statusIcon.height, headline.implicitHeight)
                        SectionGlyph {
                            id: statusIcon
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            kind: model.statusIcon === "error_outline" ? "error" : model.statusIcon
                            colour: model.errorColour ? Theme.error : model.statusColour
                        }
                        Text {
                            id: headline
                            objectName: "syncHeadline"
                            horizontalAlignment: Text.AlignLeft
                            anchors.left: statusIcon.right
                            anchors.leftMargin: 12
                            anchors.right: percent.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: screen.controller ? screen.controller.message : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.titleMedium
                            color: model.errorColour ? Theme.error
                                : (model.headlineColour.valid ? model.headlineColour : Theme.onSurface)
                        }
                        Text {
                            id: percent
                            objectName: "syncPercent"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: model.progressText
                            font: Theme.titleMedium
                            color: Theme.onSurface
                        }
                    }

                    Rectangle {
                        objectName: "syncProgressBar"
                        visible: model.showBar
                        width: parent.width
                        height: 8
                        radius: 4
                        color: Theme.alpha(Theme.light, 0.10)
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, model.progress))
                            height: parent.height
                            radius: 4
                            color: Theme.progress
                            Behavior on width { NumberAnimation { duration: 200 } }
                        }
                    }

                    Text {
                        objectName: "syncErrorDetail"
                        horizontalAlignment: Text.AlignLeft
                        visible: screen.controller ? screen.controller.hasErrorDetail : false
                        width: parent.width
                        text: screen.controller ? screen.controller.errorDetail : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Theme.bodyMedium
                        color: Theme.error
                    }

                    TvFocusable {
                        id: retryButton
                        objectName: "retryStartupSync"
                        visible: screen.controller ? screen.controller.hasErrorDetail : false
                        width: retryRow.implicitWidth + 32
                        height: Theme.buttonHeight > 0 ? Theme.buttonHeight : 44
                        borderRadius: height / 2
                        onTapped: if (screen.controller) screen.controller.retrySync()
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: "transparent"
                            border.color: Theme.outline
                            Row {
                                id: retryRow
                                anchors.centerIn: parent
                                spacing: 8
                                SectionGlyph { width: 18; height: 18; kind: "refresh"; colour: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    text: qsTranslate("retry_startup_sync", "Retry startup sync")
                                    font: Theme.labelLarge
                                    color: Theme.primary
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }

            // The tiles, once ready.
            Rectangle {
                objectName: "tilePanel"
                width: parent.width
                height: model.showTiles ? tileFlow.implicitHeight + tiles.panelPaddingTop + tiles.panelPaddingBottom : 0
                opacity: model.showTiles ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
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
                            objectName: "startup_section_" + modelData.index
                            width: tiles.tileWidth
                            minimumHeight: tiles.tileHeight
                            iconPadding: tiles.iconPadding
                            labelGap: tiles.labelGap
                            label: qsTranslate(modelData.key, modelData.label)
                            iconSource: modelData.icon
                            accent: modelData.accent
                            selected: false
                            enabled: model.ready
                            scrollView: scroller
                            onTriggered: screen.choose(modelData.index)
                            Keys.onPressed: (event) => {
                                const d = tiles.decide(event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text, modelData.index)
                                if (!d.handled)
                                    return
                                event.accepted = true
                                if (d.activate)
                                    screen.choose(modelData.index)
                                else if (d.focusIndex >= 0)
                                    screen.focusTile(d.focusIndex)
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "launcherHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTranslate(model.hintKey, model.hintFallback)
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
