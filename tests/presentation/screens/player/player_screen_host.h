#pragma once

// A player screen for the window tests: pushed on a navigator watched by the shared route
// observer, as the home flow's navigator is, inside the interface-mode scope and the TV key scope,
// optionally mirrored as the root view does for Arabic. `route` names the screen's route and
// `screenType` its QML type; a "/cover" page can be pushed above it.

#include <QByteArray>

inline QByteArray playerScreenHostQml(bool tv, bool rightToLeft, const QByteArray &route, const QByteArray &screenType)
{
    const QByteArray mode = tv ? "AppUiMode.Tv" : "AppUiMode.Mobile";
    const QByteArray tvFlag = tv ? "true" : "false";
    return "import QtQuick\nimport Orvane\nItem {\n"
           "    AppUiModeScope.mode: "
           + mode + "\n    LayoutMirroring.enabled: " + QByteArray(rightToLeft ? "true" : "false")
           + "\n    LayoutMirroring.childrenInherit: true\n"
             "    Component.onCompleted: Theme.tvMode = "
           + tvFlag
           + "\n    TvShortcutScope {\n"
             "        anchors.fill: parent\n"
             "        tvMode: "
           + tvFlag
           + "\n        AppNavigator {\n"
             "            objectName: \"flow\"\n"
             "            anchors.fill: parent\n"
             "            initialRoute: \"/home\"\n"
             "            routes: ({ \"/home\": homePage, \""
           + route
           + "\": playerPage, \"/cover\": coverPage })\n"
             "            observer: AppRouteObserver\n"
             "        }\n"
             "        Component {\n"
             "            id: homePage\n"
             "            Rectangle { objectName: \"homePage\"; color: \"#1c2238\" }\n"
             "        }\n"
             "        Component {\n"
             "            id: playerPage\n"
             "            "
           + screenType
           + " { objectName: \"screen\" }\n"
             "        }\n"
             "        Component {\n"
             "            id: coverPage\n"
             "            Rectangle { objectName: \"coverPage\"; color: \"#402020\" }\n"
             "        }\n"
             "    }\n"
             "}\n";
}
