pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The language drop-down of the login page: one row per language, the current one checked and
// focused when it opens. A tap outside or back closes it unchanged.
Popup {
    id: menu
    objectName: "loginLanguageMenu"

    property var languages: []
    property string currentCode
    property Item returnFocus: null
    signal chosen(string code)

    modal: true
    dim: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 8
    width: 240

    onAboutToShow: returnFocus = Window.activeFocusItem
    onOpened: {
        for (let i = 0; i < rows.count; ++i) {
            const item = rows.itemAt(i)
            if (item && item.code === menu.currentCode) {
                item.forceActiveFocus()
                return
            }
        }
        if (rows.count > 0)
            rows.itemAt(0).forceActiveFocus()
    }
    onClosed: {
        if (returnFocus)
            returnFocus.forceActiveFocus()
        returnFocus = null
    }

    background: Rectangle {
        radius: 16
        color: Theme.surfaceContainerHigh
        border.color: Theme.softOutline
    }

    Column {
        width: menu.availableWidth
        spacing: 4
        // A popup is outside its view's mirroring: its content follows the view's.
        LayoutMirroring.enabled: menu.parent ? menu.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        Repeater {
            id: rows
            model: menu.languages
            delegate: TvFocusable {
                id: entry
                required property var modelData
                required property int index
                readonly property string code: modelData.code
                objectName: "login_language_" + code
                width: menu.availableWidth
                height: 44
                borderRadius: 10
                onTapped: {
                    menu.chosen(entry.code)
                    menu.close()
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: entry.tvFocused ? Theme.alpha(Theme.light, 0.10) : "transparent"
                    AppIcon {
                        id: tick
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        size: 18
                        name: "check"
                        color: Theme.primary
                        visible: entry.code === menu.currentCode
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 38
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        font: Theme.bodyLarge
                        color: Theme.onSurface
                    }
                }
            }
        }
    }
}
