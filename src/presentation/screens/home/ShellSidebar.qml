pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// The TV sidebar of the sections shell: the logo, then the four destinations; OK or a tap
// selects one.
Rectangle {
    id: sidebar
    property var items: []
    property int selectedIndex: 0
    signal selected(int index)

    color: Theme.alpha(Theme.surfaceContainer, 0.34)

    Column {
        id: destinations
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 6

        Item {
            width: parent.width
            height: 42 + 2 + 12
            Image {
                x: 6
                y: 2
                width: parent.width - 12
                height: 42
                source: "qrc:/Orvane/assets/images/icon.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Accessible.name: "Orvane"
            }
        }

        Repeater {
            model: sidebar.items
            delegate: TvFocusable {
                id: destination
                required property var modelData
                readonly property bool isSelected: sidebar.selectedIndex === modelData.index
                objectName: "sections_shell_sidebar_" + modelData.index
                // The column, not the parent: a delegate is created before it is placed.
                width: destinations.width
                height: 64
                borderRadius: 14
                focusedScale: 1.0
                showFocusBorder: false
                // Directional moves need a starting point: the shown section's destination.
                autofocus: isSelected
                onTapped: sidebar.selected(modelData.index)

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    gradient: Gradient {
                        GradientStop {
                            position: 0.0
                            color: destination.isSelected
                                ? Theme.alpha(Theme.primaryContainer, 0.46)
                                : Theme.alpha(Theme.surface, 0.20)
                        }
                        GradientStop {
                            position: 1.0
                            color: Theme.alpha(Theme.surface, destination.isSelected ? 0.36 : 0.18)
                        }
                    }
                    border.width: destination.tvFocused ? 2 : 1
                    border.color: destination.tvFocused ? Theme.focus
                        : Theme.alpha(Theme.light, destination.isSelected ? 0.22 : 0.06)
                    Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -3
                        radius: 15
                        color: "transparent"
                        border.width: 3
                        border.color: Theme.focus
                        opacity: destination.tvFocused ? 0.20 : 0
                        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
                    }

                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 12
                        spacing: 6
                        SectionGlyph {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 18
                            height: 18
                            kind: destination.modelData.glyph
                            filled: destination.isSelected
                            colour: destination.isSelected ? Theme.onPrimaryContainer
                                : Theme.alpha(Theme.primary, 0.9)
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            lineHeight: 1.05
                            text: qsTranslate(destination.modelData.key, destination.modelData.label)
                            font.pixelSize: 10 * Theme.textScale
                            // A word longer than the tile (Arabic "Series") shrinks to fit.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 7
                            font.weight: destination.isSelected ? Font.Bold : Font.DemiBold
                            color: destination.isSelected ? Theme.onPrimaryContainer : Theme.onSurface
                        }
                    }
                }
            }
        }
    }
}
