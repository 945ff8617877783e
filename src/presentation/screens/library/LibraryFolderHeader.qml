import QtQuick
import Orvane

// The title bar above a library grid: the selected category's name (or the search results'
// label) after its icon, on a gradient from the primary container to the surface.
Rectangle {
    id: header

    required property CategoryNavigationState nav
    property string title
    property bool hasCategory: true
    property var categoryId: 0
    property bool showsSearchResults: false

    implicitHeight: Math.max(20, titleText.implicitHeight) + 24
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: 0
            color: header.LayoutMirroring.enabled ? Theme.surface
                 : Theme.alpha(Theme.primaryContainer, 0.5)
        }
        GradientStop {
            position: 1
            color: header.LayoutMirroring.enabled
                   ? Theme.alpha(Theme.primaryContainer, 0.5)
                   : Theme.surface
        }
    }

    AppIcon {
        id: icon
        objectName: "folderHeaderIcon"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: header.nav.headerIconFor(header.hasCategory, header.categoryId, header.showsSearchResults)
        size: 20
        color: Theme.primary
    }
    Text {
        id: titleText
        objectName: "folderHeaderTitle"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        color: Theme.onSurface
        font.pixelSize: 16
        font.weight: Font.Bold
        font.letterSpacing: 0.5
    }
}
