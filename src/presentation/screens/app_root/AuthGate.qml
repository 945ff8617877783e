pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The fallback route: the splash for 8 seconds, then the state of the signed-in account.
Item {
    id: gate
    objectName: "authGate"
    readonly property string page: account.page

    AuthGateModel { id: account }
    AuthControllerHandle { id: auth }

    // Back while a sign-in waits gives it up (the controller decides whether it can).
    AppNavigator.canPop: !(auth.controller && auth.controller.canCancelWait)
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop && auth.controller) auth.controller.cancelSignIn() }

    SplashScreen { anchors.fill: parent; visible: account.page === "splash" }
    SplashBackdrop {
        objectName: "authLoadingPage"
        anchors.fill: parent
        busy: true
        visible: account.page === "loading"
        status: auth.controller && auth.controller.waitKey !== ""
                ? qsTranslate(auth.controller.waitKey, auth.controller.waitText).replace("%1", auth.controller.waitServer) : ""
    }

    LoginPageLoader {
        anchors.fill: parent
        active: account.page === "login"
        focus: active
        message: account.message
    }

    // One flow per session key: a different key discards the flow and makes a new one.
    Repeater {
        model: account.flowKeys
        delegate: StartupHomeFlow {
            required property string modelData
            width: gate.width
            height: gate.height
            flowKey: modelData
            focus: true
        }
    }
}
