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

    implicitHeight: stacked ? logoBox.height + 16 + texts.implicitHeight : Math.max(logoBox.height, texts.implicitHeight)

    Rectangle {
        id: logoBox
        width: hero.logoSize
        height: hero.logoSize
        radius: hero.logoSize * 0.26
        color: Qt.rgba(1, 1, 1, 0.06)
        border.color: Qt.rgba(1, 1, 1, 0.10)
        x: hero.stacked ? (hero.width - width) / 2 : 0
        LayoutMirroring.enabled: false
        anchors.left: hero.stacked ? undefined : parent.left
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
        id: texts
        spacing: 10
        width: hero.stacked ? hero.width : Math.min(520, hero.width - logoBox.width - 24)
        anchors.top: hero.stacked ? logoBox.bottom : undefined
        anchors.topMargin: hero.stacked ? 16 : 0
        anchors.verticalCenter: hero.stacked ? undefined : logoBox.verticalCenter
        anchors.left: hero.stacked ? undefined : logoBox.right
        anchors.leftMargin: 24
        x: hero.stacked ? 0 : undefined

        Rectangle {
            anchors.horizontalCenter: hero.stacked ? parent.horizontalCenter : undefined
            anchors.left: hero.stacked ? undefined : parent.left
            width: pill.implicitWidth + 24
            height: pill.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(0.57, 0.93, 1.0, 0.14)
            border.color: Qt.rgba(0.57, 0.93, 1.0, 0.35)
            Text {
                id: pill
                anchors.centerIn: parent
                text: "ORVANE"
                font.pixelSize: Theme.labelLarge.pixelSize > 0 ? Theme.labelLarge.pixelSize : 14
                font.bold: true
                font.letterSpacing: 2
                color: "#91EDFF"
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
