import QtQuick
import Orvane

// Builds the login page while active. The page reads its message from this loader: this Qt's
// Loader cannot build a bound component, so nothing inside reaches an outer id.
Loader {
    property string message: ""

    sourceComponent: LoginScreen { message: (parent as LoginPageLoader).message }
}
