pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The mobile row of category chips.
ListView {
    id: root

    property string selectedCategoryId: ""
    signal chosen(string categoryId)

    orientation: ListView.Horizontal
    height: 70
    spacing: 8
    leftMargin: 12
    rightMargin: 12
    topMargin: 12
    bottomMargin: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: TvFocusable {
        id: chip
        required property string categoryId
        required property string name
        required property int channelCount
        required property bool isSynthetic
        readonly property bool selected: categoryId === root.selectedCategoryId

        borderRadius: 20
        focusedScale: 1.02
        activeFocusOnTab: true
        height: 40
        width: chipRow.implicitWidth + 24
        onTapped: root.chosen(categoryId)

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: chip.selected ? Theme.primary : Theme.surfaceContainerHigh

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.isSynthetic ? "\u25A6" : "\u25A4"
                    color: chip.selected ? Theme.onPrimary : Theme.primary
                    font.pixelSize: 16
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: LiveTvRules.chipLabel(chip.name, chip.channelCount)
                    textFormat: Text.PlainText
                    color: chip.selected ? Theme.onPrimary : Theme.onSurface
                    font.pixelSize: 13 * Theme.textScale
                    font.weight: chip.selected ? Font.Bold : Font.Medium
                }
            }
        }
    }
}
