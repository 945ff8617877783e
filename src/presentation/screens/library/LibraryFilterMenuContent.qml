import QtQuick
import Orvane

// The body of the filter menu, in the TV dialog and in the phone sheet alike: the title, the
// titles loading, the failure with Retry, or the filter bar; then Cancel and Apply (enabled once
// the titles have loaded). `finished(apply)` closes the menu.
Column {
    id: content

    required property LibraryFilterMenuState menu
    signal finished(bool apply)

    spacing: 16

    // The first field once the choices show, else Cancel.
    function focusFirst() {
        if (content.menu.status === LibraryFilterMenuState.Ready)
            bar.focusFirst()
        else
            cancelButton.forceActiveFocus()
    }

    Connections {
        target: content.menu
        // Focus on Cancel from the loading state: the fields take it once they show.
        function onChanged() {
            if (content.menu.status === LibraryFilterMenuState.Ready && cancelButton.activeFocus)
                bar.focusFirst()
        }
    }

    Text {
        objectName: "libraryFilterTitle"
        width: parent.width
        text: content.menu.titleText
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.family: Theme.headlineSmall.family
        font.pixelSize: Theme.headlineSmall.pixelSize
        font.weight: Font.Bold
    }

    Row {
        objectName: "libraryFilterLoading"
        visible: content.menu.status === LibraryFilterMenuState.Loading
        spacing: 12
        AppSpinner {
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            strokeWidth: 2
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: content.menu.loadingText
            textFormat: Text.PlainText
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
        }
    }

    Column {
        visible: content.menu.status === LibraryFilterMenuState.Failed
        width: parent.width
        spacing: 12
        Text {
            objectName: "libraryFilterError"
            width: parent.width
            text: content.menu.errorMessage
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.onSurface
            font: Theme.bodyMedium
        }
        DialogActionFocusFrame {
            AppFilledButton {
                objectName: "libraryFilterRetry"
                anchors.fill: parent
                text: content.menu.retryLabel
                fillColor: Theme.secondaryContainer
                contentColor: Theme.onSecondaryContainer
                onClicked: content.menu.retry()
            }
        }
    }

    LibraryFilterBar {
        id: bar
        objectName: "libraryFilterBar"
        width: parent.width
        visible: content.menu.status === LibraryFilterMenuState.Ready
        menu: content.menu
    }

    Row {
        width: parent.width
        spacing: 12
        DialogActionFocusFrame {
            width: (parent.width - parent.spacing) / 2
            AppTextButton {
                id: cancelButton
                objectName: "libraryFilterCancel"
                anchors.fill: parent
                text: content.menu.cancelLabel
                onClicked: content.finished(false)
            }
        }
        DialogActionFocusFrame {
            width: (parent.width - parent.spacing) / 2
            AppFilledButton {
                objectName: "libraryFilterApply"
                anchors.fill: parent
                iconName: "filter_list"
                text: content.menu.applyLabel
                enabled: content.menu.applyEnabled
                onClicked: content.finished(true)
            }
        }
    }
}
