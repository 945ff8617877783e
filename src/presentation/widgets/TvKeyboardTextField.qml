import QtQuick
import Orvane

// The forms' text field. In the mobile interface an ordinary editable AppTextField. In the TV
// interface a read-only display that is one focus stop: OK or a tap emits `openKeyboard` (the
// caller shows the on-screen keyboard and writes the result into `text`), Backspace deletes the
// last character at once, arrows and back travel on. Drawn enabled even while disabled.
TvKeyboardFieldItem {
    id: root

    property alias text: field.text
    property string labelText
    property string hintText
    property bool obscureText: false
    property int inputMethodHints: Qt.ImhNone
    property int enterKeyType: Qt.EnterKeyDefault
    property Item suffix: null
    property bool dense: false
    readonly property alias field: field
    signal openKeyboard()

    tvMode: Theme.tvMode
    editor: field
    implicitWidth: field.implicitWidth
    implicitHeight: field.implicitHeight
    onActivated: openKeyboard()

    AppTextField {
        id: field
        objectName: "tvKeyboardTextFieldEditor"
        anchors.fill: parent
        labelText: root.labelText
        hintText: root.hintText
        obscureText: root.obscureText
        inputMethodHints: root.inputMethodHints
        EnterKey.type: root.enterKeyType
        suffix: root.suffix
        dense: root.dense
        readOnly: root.tvMode
        enableInteractiveSelection: !root.tvMode
        activeFocusOnTab: !root.tvMode
        activeFocusOnPress: !root.tvMode
        enabled: root.tvMode ? true : root.enabled
        // The TV field's focus is the wrapper's.
        showFocused: root.tvMode ? root.tvFocused : activeFocus
        onTapped: if (root.tvMode && root.enabled) root.openKeyboard()
    }
}
