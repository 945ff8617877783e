import QtQuick
import Orvane

// A section page until the section's own screen lands.
Item {
    id: page
    objectName: "section_page_" + sectionIndex
    property int sectionIndex: 0
    property string title: ""
    property string glyph: "tv"
    property color accent: Theme.tertiary

    Column {
        anchors.centerIn: parent
        spacing: 16
        SectionGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            kind: page.glyph
            colour: page.accent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            font: Theme.headlineMedium
            color: Theme.onSurface
        }
    }
}
