import QtQuick
import Orvane

// The movies library, a section of the sections shell. Every rule is in MoviesScreenState.
LibraryBrowseScreen {
    id: root
    objectName: "moviesScreen"

    screenState: MoviesScreenState {
        sectionIndex: navIndex.value
        viewItem: root
    }

    NavIndex { id: navIndex }

    AppRouteAware {
        name: "MoviesScreen"
        onRouteVisible: root.screenState.routeVisible()
        onRouteCovered: root.screenState.routeCovered()
    }

    MovieTitleOpener { id: opener }
    Connections {
        target: root.screenState
        function onOpenTitleRequested(id, fromRecent, title) {
            const navigator = root.AppNavigator.navigator
            if (!navigator)
                return
            if (fromRecent) {
                const args = opener.recentPlayerArguments(id)
                if (args.streamUrl !== undefined)
                    navigator.push(moviePlayerPage, args, "MoviePlayer")
                return
            }
            navigator.push(movieDetailPage, { titleId: id, listTitle: title, playerComponent: moviePlayerPage },
                           "MovieDetail")
        }
    }
    Component { id: movieDetailPage; MovieDetailPage { } }
    Component { id: moviePlayerPage; MoviePlayerScreen { } }
}
