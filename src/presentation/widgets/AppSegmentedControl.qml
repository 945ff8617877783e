pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// A row of mutually exclusive segments; each segment is one focus stop (arrows move between
// them through the focus rules), OK or a tap emits `activated(index)`. The owner binds
// `currentIndex` back.
Rectangle {
    id: control

    property var options: []            // list of texts
    property var iconNames: []          // optional AppIcon names, one per option
    property int currentIndex: -1
    signal activated(int index)

    implicitWidth: segments.implicitWidth + 8
    implicitHeight: Theme.tvMode ? 52 : 44
    radius: height / 2
    color: Theme.surfaceContainerHigh
    border.width: 1
    border.color: Theme.hairline

    Row {
        id: segments
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4
        Repeater {
            model: control.options
            TvFocusable {
                id: segment
                required property int index
                required property string modelData
                readonly property bool selected: index === control.currentIndex
                objectName: control.objectName + "Segment_" + index
                width: (segments.width - (control.options.length - 1) * segments.spacing) / Math.max(1, control.options.length)
                height: segments.height
                implicitWidth: label.implicitWidth + 40
                borderRadius: height / 2
                activeFocusOnTab: true
                onTapped: control.activated(index)
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: segment.selected ? Theme.primary : "transparent"
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon {
                            visible: segment.index < control.iconNames.length && segment.selected
                            anchors.verticalCenter: parent.verticalCenter
                            name: segment.index < control.iconNames.length ? control.iconNames[segment.index] : ""
                            size: 18
                            color: label.color
                        }
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData
                            color: segment.selected ? Theme.onPrimary : Theme.onSurface
                            font: Theme.labelLarge
                        }
                    }
                }
            }
        }
    }
}
