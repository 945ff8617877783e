import QtQuick
import Orvane

// The brand header of the home hub: the logo, the product pill and a subtitle; stacked and
// centred when narrower than 560, otherwise the logo stands before the texts.
Item {
    id: hero
    property string title: ""
    property string subtitle: ""
    readonly property bool stacked: width < 560
    readonly property real logoSize: stacked ? 84 : 108

    implicitHeight: grid.implicitHeight

    Grid {
        id: grid
        anchors.left: hero.stacked ? undefined : parent.left
        anchors.horizontalCenter: hero.stacked ? parent.horizontalCenter : undefined
        columns: hero.stacked ? 1 : 2
        columnSpacing: 24
        rowSpacing: 16
        horizontalItemAlignment: hero.stacked ? Grid.AlignHCenter : Grid.AlignLeft
        verticalItemAlignment: Grid.AlignVCenter

        Rectangle {
            width: hero.logoSize
            height: hero.logoSize
            radius: hero.logoSize * 0.26
            color: Theme.alpha(Theme.light, 0.06)
            border.color: Theme.alpha(Theme.light, 0.10)
            Image {
                anchors.fill: parent
                anchors.margins: 10
                source: "qrc:/Orvane/assets/images/icon.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
        }

        Column {
            spacing: 10
            width: hero.stacked ? hero.width : Math.min(520, hero.width - hero.logoSize - 24)

            Rectangle {
                anchors.horizontalCenter: hero.stacked ? parent.horizontalCenter : undefined
                anchors.left: hero.stacked ? undefined : parent.left
                width: pill.implicitWidth + 24
                height: pill.implicitHeight + 8
                radius: height / 2
                color: Theme.alpha(Theme.focus, 0.14)
                border.color: Theme.alpha(Theme.focus, 0.35)
                Text {
                    id: pill
                    anchors.centerIn: parent
                    text: "ORVANE"
                    font.pixelSize: 14 * Theme.textScale
                    font.bold: true
                    font.letterSpacing: 2
                    color: Theme.focus
                }
            }
            Text {
                width: parent.width
                visible: hero.title.length > 0
                text: hero.title
                horizontalAlignment: hero.stacked ? Text.AlignHCenter : Text.AlignLeft
                font: Theme.headlineSmall
                color: Theme.onSurface
            }
            Text {
                width: parent.width
                text: hero.subtitle
                wrapMode: Text.WordWrap
                horizontalAlignment: hero.stacked ? Text.AlignHCenter : Text.AlignLeft
                font: Theme.titleMedium
                color: Theme.onSurfaceVariant
            }
        }
    }
}
