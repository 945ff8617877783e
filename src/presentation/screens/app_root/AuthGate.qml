import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The fallback route: the splash for 8 seconds, then the state of the signed-in account.
Item {
    id: gate
    objectName: "authGate"
    readonly property string page: account.page

    AuthGateModel { id: account }
    AuthControllerHandle { id: auth } // qmllint disable

    // Back while a sign-in waits gives it up (the controller decides whether it can).
    AppNavigator.canPop: !(auth.controller && auth.controller.canCancelWait) // qmllint disable
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop && auth.controller) auth.controller.cancelSignIn() } // qmllint disable

    SplashScreen { anchors.fill: parent; visible: account.page === "splash" }
    SplashBackdrop {
        objectName: "authLoadingPage"
        anchors.fill: parent
        busy: true
        visible: account.page === "loading"
        status: auth.controller && auth.controller.waitKey !== "" // qmllint disable
                ? qsTranslate(auth.controller.waitKey, auth.controller.waitText).replace("%1", auth.controller.waitServer) : ""
    }

    Loader {
        anchors.fill: parent
        active: account.page === "login"
        focus: active
        sourceComponent: LoginScreen { message: account.message } // qmllint disable
    }

    // One flow per session key: a different key discards the flow and makes a new one.
    Repeater {
        model: account.flowKeys
        delegate: StartupHomeFlow {
            required property string modelData
            width: gate.width // qmllint disable
            height: gate.height // qmllint disable
            flowKey: modelData
            focus: true
        }
    }
}
