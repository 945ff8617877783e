pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The login form's mode selector: two segments, Xtream and M3U URL, the current one filled.
Rectangle {
    id: selector

    required property LoginScreenState form
    required property bool tv
    property real labelPixelSize: Theme.labelLarge.pixelSize

    height: tv ? 52 : (form.compact ? 40 : 44)
    radius: height / 2
    color: "transparent"
    border.color: Theme.softOutline

    Row {
        anchors.fill: parent
        anchors.margins: 3
        Repeater {
            model: [
                { mode: LoginInputMode.Xtream, icon: "lock", label: qsTranslate("xtream", "Xtream"), name: "login_mode_xtream" },
                { mode: LoginInputMode.M3u, icon: "link", label: qsTranslate("m3u_url", "M3U URL"), name: "login_mode_m3u" }
            ]
            delegate: TvFocusable {
                id: segment
                required property var modelData
                readonly property bool selected: selector.form.mode === modelData.mode
                objectName: modelData.name
                width: parent.width / 2
                height: parent.height
                enabled: !selector.form.loading
                showFocusBorder: false
                onTapped: selector.form.mode = modelData.mode
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: segment.selected ? Theme.alpha(Theme.primary, segment.tvFocused ? 0.42 : 0.30)
                                            : Theme.alpha(Theme.light, segment.tvFocused ? 0.10 : 0)
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        AppIcon {
                            name: segment.selected ? "check" : segment.modelData.icon
                            size: 18
                            color: segment.selected ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.label
                            font.pixelSize: selector.labelPixelSize
                            font.weight: Font.Bold
                            color: segment.selected ? Theme.onSurface : Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
