pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The players' audio-track sheet: a bottom sheet listing the tracks, a check on the selected one;
// picking a row selects it and closes the sheet. Back keys and a tap outside close it. A private
// sheet until the shared bottom sheet lands.
Popup {
    id: sheet

    property PlayerScreenState screenState: null
    property var labels: []
    property int selectedIndex: 0
    property Item returnFocus: null

    signal trackChosen(int index)

    objectName: "playerAudioSheet"
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 400
    height: Math.min(contentColumn.implicitHeight + 32, parent ? parent.height * 0.7 : 400)
    padding: 16

    onAboutToShow: returnFocus = sheet.parent ? sheet.parent.Window.activeFocusItem : null
    onOpened: if (rows.count > 0) rows.itemAt(Math.max(0, Math.min(sheet.selectedIndex, rows.count - 1))).forceActiveFocus()
    onClosed: {
        const target = returnFocus
        returnFocus = null
        if (target)
            target.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.surfaceContainerHigh
        radius: 20
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    Column {
        width: sheet.availableWidth
        id: contentColumn
        spacing: 4
        LayoutMirroring.enabled: sheet.parent ? sheet.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        Keys.onPressed: (event) => {
            if (!sheet.screenState || !sheet.screenState.isBackKey(event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text))
                return
            event.accepted = true
            sheet.close()
        }

        Text {
            width: parent.width
            bottomPadding: 8
            text: qsTranslate("audio_tracks", "Audio Tracks")
            horizontalAlignment: Text.AlignLeft
            font: Theme.titleMedium
            color: Theme.onSurface
        }
        Repeater {
            id: rows
            model: sheet.labels
            TvFocusable {
                id: row
                required property int index
                required property string modelData
                objectName: "audioTrackRow" + index
                width: contentColumn.width
                height: 52
                onTapped: { sheet.trackChosen(row.index); sheet.close() }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    spacing: 16
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.index === sheet.selectedIndex ? "check_circle" : "music_note"
                        size: 24
                        color: row.index === sheet.selectedIndex ? Theme.primary : Theme.onSurfaceVariant
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.toLowerCase() === "default" ? qsTranslate("default_audio_track", "Default") : row.modelData
                        textFormat: Text.PlainText
                        font: Theme.bodyLarge
                        color: Theme.onSurface
                    }
                }
            }
        }
    }
}
