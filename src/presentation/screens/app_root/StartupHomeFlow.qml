import QtQuick
import Orvane

// The start-up home flow: the launcher ("/startup") and the home hub ("/home") on a nested
// navigator that the shared route observer follows. The flow's own page never pops: back goes
// to the flow's top page, which decides.
Item {
    id: flow
    property string flowKey: ""

    AppNavigator.canPop: false
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop) nested.maybePop() }

    AppNavigator {
        id: nested
        objectName: "startupHomeFlowNavigator"
        anchors.fill: parent
        focus: true
        initialRoute: "/startup"
        unknownRoute: "/startup"
        routes: ({ "/startup": launcherPage, "/home": homePage })
        observer: AppRouteObserver
    }

    NavIndex { id: navIndex }

    Component {
        id: launcherPage
        StartupLauncherScreen {
            onSectionChosen: (index) => {
                navIndex.value = index
                nested.replaceNamed("/home")
            }
        }
    }
    Component { id: homePage; HomeScreen { } }
}
