pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The saved accounts of the login page: a header and, by the list's state, its error with a
// retry button, a spinner, one row per account (switch, remove) or "No saved accounts yet.".
Rectangle {
    id: section
    objectName: "savedAccountsSection"

    required property LoginScreenState form
    property Flickable scrollView: null
    // Asks the page to confirm the removal of a row's account.
    signal removeRequested(int row)

    readonly property bool tv: form.tvMode
    readonly property bool busy: form.loading || form.removing

    implicitHeight: body.implicitHeight + 2 * body.y
    radius: 18
    color: Theme.alpha(Theme.light, 0.04)
    border.color: Theme.softOutline

    Column {
        id: body
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10

        Row {
            spacing: 10
            AppIcon { name: "manage_accounts"; size: 22; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("saved_accounts", "Saved Xtream Accounts")
                font.pixelSize: section.tv ? 17 * Theme.textScale : Theme.titleSmall.pixelSize
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
        }

        // Failed.
        Column {
            visible: section.form.savedAccountsStatus === LoginScreenState.Failed
            width: parent.width
            spacing: 8
            Text {
                objectName: "savedAccountsError"
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: section.form.savedAccountsError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: section.tv ? 14.5 * Theme.textScale : Theme.bodyMedium.pixelSize
                color: Theme.error
            }
            LoginFocusFrame {
                form: section.form
                scrollView: section.scrollView
                radius: 20
                width: retry.implicitWidth
                AppTextButton {
                    id: retry
                    objectName: "savedAccountsRetry"
                    text: qsTranslate("retry", "Retry")
                    onClicked: section.form.retrySavedAccounts()
                }
            }
        }

        // Loading with no list yet.
        Row {
            visible: section.form.savedAccountsStatus === LoginScreenState.Loading
            spacing: 10
            AppSpinner { anchors.verticalCenter: parent.verticalCenter; size: 16 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("loading", "Loading...")
                font.pixelSize: section.tv ? 14.5 * Theme.textScale : Theme.bodyMedium.pixelSize
                color: Theme.onSurfaceVariant
            }
        }

        Text {
            objectName: "savedAccountsEmpty"
            horizontalAlignment: Text.AlignLeft
            visible: section.form.savedAccountsStatus === LoginScreenState.Empty
            width: parent.width
            text: qsTranslate("no_saved_accounts_yet", "No saved accounts yet.")
            wrapMode: Text.WordWrap
            font.pixelSize: section.tv ? 14.5 * Theme.textScale : Theme.bodyMedium.pixelSize
            color: Theme.onSurfaceVariant
        }

        Repeater {
            id: rows
            model: section.form.savedAccountsStatus === LoginScreenState.Accounts ? section.form.savedAccounts : null
            delegate: Item {
                id: row
                required property int index
                required property string label
                required property bool active
                // After a removal the page names the row to take the focus.
                Connections {
                    target: section.form
                    function onFocusAfterRemoval(focusRow) {
                        if (focusRow === row.index)
                            switchButton.forceActiveFocus()
                    }
                }
                width: body.width
                implicitHeight: section.tv ? Math.max(switchFrame.height, removeFrame.height)
                                           : switchFrame.height + 8 + removeFrame.height
                height: implicitHeight

                LoginFocusFrame {
                    id: switchFrame
                    form: section.form
                    scrollView: section.scrollView
                    anchors.left: parent.left
                    anchors.right: section.tv ? removeFrame.left : parent.right
                    anchors.rightMargin: section.tv ? 10 : 0
                    TvFocusable {
                        id: switchButton
                        objectName: "saved_account_switch_" + row.index
                        width: parent.width
                        height: section.tv ? 58 : 52
                        enabled: !section.busy
                        showFocusBorder: false
                        onTapped: section.form.switchAccount(row.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: Theme.alpha(Theme.light, switchButton.tvFocused ? 0.10 : 0.05)
                            border.width: row.active ? 2 : 1
                            border.color: row.active ? Theme.primary : Theme.hairline
                            Rectangle {
                                id: tile
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.height - 16
                                height: width
                                radius: 10
                                color: Theme.alpha(Theme.primary, 0.16)
                                AppIcon {
                                    anchors.centerIn: parent
                                    size: 22
                                    name: row.active ? "check_circle" : "account_circle"
                                    color: Theme.primary
                                }
                            }
                            Text {
                                objectName: "saved_account_name_" + row.index
                                horizontalAlignment: Text.AlignLeft
                                anchors.left: tile.right
                                anchors.leftMargin: 12
                                anchors.right: arrow.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.label
                                textFormat: Text.PlainText
                                // The host at the end tells shared names apart: keep it.
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: section.tv ? 16.5 * Theme.textScale : Theme.bodyLarge.pixelSize
                                font.weight: Font.DemiBold
                                color: Theme.onSurface
                            }
                            AppIcon {
                                id: arrow
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                size: 20
                                name: "login"
                                mirrored: LayoutMirroring.enabled
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }

                LoginFocusFrame {
                    id: removeFrame
                    form: section.form
                    scrollView: section.scrollView
                    radius: 14
                    anchors.right: parent.right
                    anchors.top: section.tv ? parent.top : switchFrame.bottom
                    anchors.topMargin: section.tv ? 0 : 8
                    width: section.tv ? Math.max(150, Math.min(190, removeRow.implicitWidth + 32)) : removeRow.implicitWidth + 28
                    TvFocusable {
                        id: removeButton
                        objectName: "saved_account_remove_" + row.index
                        width: parent.width
                        height: section.tv ? 58 : 40
                        enabled: !section.busy
                        showFocusBorder: false
                        onTapped: section.removeRequested(row.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: Theme.alpha(Theme.errorContainer, removeButton.tvFocused ? 0.75 : 0.45)
                            Row {
                                id: removeRow
                                anchors.centerIn: parent
                                spacing: 6
                                AppIcon { name: "delete"; size: 18; color: Theme.onErrorContainer; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTranslate("remove", "Remove")
                                    font.pixelSize: section.tv ? 14.5 * Theme.textScale : Theme.labelLarge.pixelSize
                                    font.weight: Font.Bold
                                    color: Theme.onErrorContainer
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
