import QtQuick
import Orvane

// Decides once between the server-playlist route and the fallback route, then replaces the
// page it sits on (the bottom page of the root navigator) with the chosen route's page. The
// route components come from a view that outlives this one (a page made from a component
// declared here would lose its bindings when this view goes).
SplashBackdrop {
    id: boot
    objectName: "bootSplashScreen"
    busy: true
    status: qsTranslate(chooser.waitKey, chooser.waitText)

    property Component serverPlaylistRoute: null
    property Component fallbackRoute: null

    BootRouteChooser {
        id: chooser
        // The decision may arrive before this view sits in its page: replace after this turn.
        onRouteChosen: (serverPlaylist) => UiSupport.callLater(boot.replaceWith, serverPlaylist)
    }

    // Once, and only while this view's page is the navigator's top page (BootRouteChooser).
    function replaceWith(serverPlaylist) {
        const navigator = boot.AppNavigator.navigator
        const route = boot.AppNavigator.route
        if (!navigator || !chooser.claimReplacement(!route || navigator.currentRoute === route))
            return
        navigator.replace(serverPlaylist ? serverPlaylistRoute : fallbackRoute, {}, serverPlaylist ? "/playlist" : "/auth")
    }
}
