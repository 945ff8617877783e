#pragma once

// Inline QML of the keyboard dialog and text field tests (kept out of the test file so moc
// reads it plainly).

#include <QByteArray>

namespace tv_keyboard_qml {

// A TV form: the key handling around a page with a button and two keyboard text fields. The
// server field opens the on-screen keyboard and takes its result back the way the forms do.
inline const QByteArray kForm = R"QML(
import QtQuick
import Orvane

Item {
    id: host
    property int opens: 0
    property string lastResult: ""
    property bool fieldEnabled: true
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    KelvoBackdrop { anchors.fill: parent }

    TvShortcutScope {
        objectName: "scope"
        anchors.fill: parent
        tvMode: Theme.tvMode

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            spacing: 16
            TvKeyboardTextField {
                id: server
                objectName: "server"
                width: parent.width
                labelText: "Server URL"
                hintText: "http://example.com:8080"
                inputMethodHints: Qt.ImhUrlCharactersOnly
                enabled: host.fieldEnabled
                onOpenKeyboard: {
                    host.opens++
                    const keyboard = TvKeyboard.open(server, {
                        title: labelText, initialText: text, hintText: hintText,
                        doneLabel: "Done", cancelLabel: "Cancel",
                        arabic: Qt.application.layoutDirection === Qt.RightToLeft })
                    keyboard.finished.connect((result, submitted) => {
                        host.lastResult = (submitted ? "submitted:" : "cancelled:") + result
                        if (submitted) server.text = result
                        server.forceActiveFocus()
                    })
                }
            }
            TvKeyboardTextField {
                id: password
                objectName: "password"
                width: parent.width
                labelText: "Password"
                obscureText: true
                text: "secret"
                onOpenKeyboard: host.opens++
            }
            TvFocusable {
                objectName: "next"
                width: 200; height: 48
                autofocus: true
                Rectangle { anchors.fill: parent; radius: 12; color: Theme.primary }
            }
        }
    }
}
)QML";

} // namespace tv_keyboard_qml
