pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Orvane

// First start: pick the TV or the mobile interface. Focus selects a card (the hint follows);
// OK or a tap chooses it, which stores the mode and lets the root view go on to the boot screen.
Item {
    id: screen
    objectName: "appUiModeSelectionScreen"

    AppUiModeSelection { id: selection }

    KelvoBackdrop { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(1040, screen.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 20

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Orvane"
                font: Theme.displaySmall
                color: Theme.onSurface
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTranslate("app_ui_mode_pick_subtitle", "Pick the interface that matches this device. You can change it later in Settings.")
                font: Theme.bodyLarge
                color: Theme.onSurfaceVariant
            }

            Flow {
                id: cards
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 2 * 320 + 18)
                spacing: 18

                Repeater {
                    model: [
                        { mode: AppUiMode.Tv, key: "app_ui_mode_tv", label: "TV", icon: "qrc:/Orvane/assets/images/icons/tv.png", accent: Theme.tertiary, name: "app_mode_tv"},
                        { mode: AppUiMode.Mobile, key: "app_ui_mode_mobile", label: "Mobile", icon: "qrc:/Orvane/assets/images/icons/phone.png", accent: Theme.primary, name: "app_mode_mobile"}
                    ]
                    delegate: TvFocusable {
                        id: card
                        required property var modelData
                        readonly property bool selected: selection.selectedMode === modelData.mode
                        objectName: modelData.name
                        width: 320
                        height: 112
                        borderRadius: 24
                        focusedScale: 1.02
                        enabled: !selection.saving
                        autofocus: modelData.mode === AppUiMode.Tv
                        onTvFocusedChanged: if (tvFocused) selection.select(modelData.mode)
                        onTapped: selection.choose(modelData.mode)

                        Rectangle {
                            anchors.fill: parent
                            radius: 24
                            color: Theme.alpha(Theme.light, 0.05)
                            border.width: card.selected ? 2.4 : 1
                            border.color: card.selected ? card.modelData.accent : Theme.alpha(Theme.light, 0.12)
                            Behavior on border.width { NumberAnimation { duration: 160 } }
                            Behavior on border.color { ColorAnimation { duration: 160 } }

                            // The glow, pre-drawn as fading rings.
                            Repeater {
                                model: 3
                                Rectangle {
                                    required property int index
                                    anchors.fill: parent
                                    anchors.margins: -(index + 1) * 3
                                    radius: 24 + (index + 1) * 3
                                    color: "transparent"
                                    border.width: 3
                                    border.color: card.modelData.accent
                                    opacity: card.selected ? 0.16 * (1 - index / 3) : 0
                                    Behavior on opacity { NumberAnimation { duration: 160 } }
                                }
                            }

                            Row {
                                anchors.fill: parent
                                anchors.margins: 24
                                spacing: 18
                                Rectangle {
                                    width: 52
                                    height: 52
                                    radius: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: Theme.hairline
                                    Image {
                                        id: icon
                                        anchors.fill: parent
                                        anchors.margins: 8
                                        source: card.modelData.icon
                                        fillMode: Image.PreserveAspectFit
                                        smooth: true
                                    }
                                    SectionGlyph {
                                        anchors.fill: parent
                                        anchors.margins: 10
                                        visible: icon.status !== Image.Ready
                                        kind: card.modelData.mode === AppUiMode.Tv ? "tv" : "phone"
                                        colour: card.modelData.accent
                                    }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTranslate(card.modelData.key, card.modelData.label)
                                    font: Theme.titleLarge
                                    color: Theme.onSurface
                                }
                            }
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: Math.max(26, hint.implicitHeight)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    running: selection.saving
                    visible: selection.saving
                }
                Text {
                    id: hint
                    objectName: "appModeHint"
                    width: parent.width
                    visible: !selection.saving
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTranslate(selection.hintKey, selection.hintFallback)
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
