pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The styled text field: filled with the highest surface container, the theme's radius and
// padding, a 2 (TV: 2.4) wide focus-coloured border while focused, a floating label, a hint, an
// optional trailing view, and "•" for each character of an obscured text. `dense` is the
// compact look of forms. `suffix` is an item of the caller's, shown at the trailing end.
TextField {
    id: control

    property string labelText
    property string hintText
    property bool obscureText: false
    property bool dense: false
    property bool enableInteractiveSelection: true
    property Item suffix: null
    property real suffixMaxWidth: 48
    // Draws the focused border and label colour (a wrapper that holds focus for the field sets it).
    property bool showFocused: activeFocus
    signal tapped()

    readonly property bool labelFloats: labelText.length > 0 && (showFocused || text.length > 0)
    readonly property real labelSpace: labelText.length > 0 ? floatingLabel.implicitHeight : 0

    echoMode: obscureText ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    selectByMouse: enableInteractiveSelection
    verticalAlignment: TextInput.AlignVCenter
    horizontalAlignment: TextInput.AlignLeft
    color: Theme.onSurface
    selectionColor: Theme.textSelection
    selectedTextColor: Theme.onSurface
    placeholderText: (labelText.length === 0 || labelFloats) ? hintText : ""
    placeholderTextColor: Theme.onSurfaceVariant
    font.pixelSize: dense ? 15 : Theme.bodyLarge.pixelSize
    leftPadding: dense ? 12 : Theme.textFieldPadding
    rightPadding: (dense ? 12 : Theme.textFieldPadding) + (suffix ? suffixSlot.width + 4 : 0)
    // A field set lower than its natural height takes the room from its vertical padding, so the
    // typed line always fits below the floating label.
    readonly property real basePadding: dense ? 8 : Theme.textFieldPadding
    readonly property real naturalHeight: contentHeight + labelSpace + 2 * basePadding
    readonly property real squeeze: Math.max(0, naturalHeight - height)
    readonly property real labelTop: dense ? 6 : Theme.textFieldPadding / 2
    topPadding: Math.max(labelText.length > 0 ? labelTop : 2, basePadding - squeeze / 2) + labelSpace
    bottomPadding: Math.min(basePadding, Math.max(2, height - topPadding - contentHeight))
    implicitHeight: naturalHeight
    implicitWidth: 280

    cursorDelegate: Rectangle {
        visible: control.activeFocus && !control.readOnly
        width: 2
        color: Theme.focus
    }

    background: Rectangle {
        objectName: "textFieldBackground"
        radius: Theme.textFieldRadius
        color: Theme.alpha(Theme.surfaceContainerHighest, Theme.textFieldFillOpacity)
        border.width: control.showFocused ? Theme.textFieldFocusedBorderWidth : 1
        border.color: control.showFocused ? Theme.focus : Theme.textFieldEnabledBorder
    }

    Text {
        id: floatingLabel
        objectName: "textFieldLabel"
        horizontalAlignment: Text.AlignLeft
        visible: control.labelText.length > 0
        text: control.labelText
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: control.leftPadding
        anchors.right: parent.right
        anchors.rightMargin: control.rightPadding
        elide: Text.ElideRight
        y: control.labelFloats ? control.labelTop : (control.height - height) / 2
        font.pixelSize: control.labelFloats || control.dense ? (control.dense ? 13 : Theme.bodySmall.pixelSize) : control.font.pixelSize
        color: control.showFocused ? Theme.focus : Theme.onSurfaceVariant
        Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }

    // The caller's item is declared where its bindings are, and only placed here.
    Item {
        id: suffixSlot
        anchors.right: parent.right
        anchors.rightMargin: control.dense ? 8 : Theme.textFieldPadding / 2
        anchors.verticalCenter: parent.verticalCenter
        width: control.suffix ? Math.min(control.suffix.implicitWidth, control.suffixMaxWidth) : 0
        height: control.suffix ? control.suffix.implicitHeight : 0
    }
    onSuffixChanged: {
        if (!suffix)
            return
        suffix.parent = suffixSlot
        suffix.anchors.fill = suffixSlot
    }

    // Read-only fields (the TV form) report taps; editable ones keep the toolkit's pointer handling.
    TapHandler {
        enabled: control.readOnly
        onTapped: control.tapped()
    }
}
