import QtQuick
import Orvane

// Builds the saved accounts section while active. The section reads its inputs from this loader:
// this Qt's Loader cannot build a bound component, so nothing inside reaches an outer id.
Loader {
    id: loader

    required property LoginScreenState form
    property Flickable scrollView: null
    signal removeRequested(int row)

    visible: active
    sourceComponent: LoginSavedAccounts {
        form: (parent as LoginSavedAccountsLoader).form
        scrollView: (parent as LoginSavedAccountsLoader).scrollView
    }

    Connections {
        target: loader.item as LoginSavedAccounts
        function onRemoveRequested(row) { loader.removeRequested(row) }
    }
}
