import QtQuick
import Orvane

// A titled full-width panel of a detail page.
Rectangle {
    id: root
    property string title
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: Theme.alpha(Theme.surfaceContainerHigh, 0.92)
    border.width: 1
    border.color: Theme.softOutline

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        Text {
            width: parent.width
            text: root.title
            color: Theme.onSurface
            font.family: Theme.titleMedium.family
            font.pixelSize: Theme.titleMedium.pixelSize
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
        }
        Column {
            id: body
            width: parent.width
        }
    }
}
