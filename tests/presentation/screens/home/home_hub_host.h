#pragma once

#include <QByteArray>

// The home hub on a flow navigator inside the TV key handling.
inline const QByteArray kHost = R"(
import QtQuick
import Orvane

Item {
    width: 1920
    height: 1080
    AppUiModeScope.mode: Theme.tvMode ? AppUiMode.Tv : AppUiMode.Mobile
    TvShortcutScope {
        anchors.fill: parent
        tvMode: Theme.tvMode
        AppNavigator {
            objectName: "flow"
            anchors.fill: parent
            initialRoute: "/home"
            routes: ({ "/home": homePage })
        }
    }
    Component { id: homePage; HomeScreen { } }
}
)";

// The same in the mobile interface: the platform's back handling around it, the TV key
// handling off, as the root view has it.
inline const QByteArray kMobileHost = R"(
import QtQuick
import Orvane

Item {
    width: 412
    height: 915
    AppUiModeScope.mode: AppUiMode.Mobile
    PlatformBackScope {
        anchors.fill: parent
        active: true
        focus: true
        TvShortcutScope {
            anchors.fill: parent
            tvMode: false
            focus: true
            AppNavigator {
                objectName: "flow"
                anchors.fill: parent
                initialRoute: "/home"
                routes: ({ "/home": homePage })
            }
        }
    }
    Component { id: homePage; HomeScreen { } }
}
)";

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// The item named `name` in the visual tree under `item` (pages made by a navigator have no
// object parent, so findChild does not reach them).
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The first-start mode question on its own.
inline const QByteArray kModeSelectionHost = R"(
import QtQuick
import Orvane

Item {
    width: 1920
    height: 1080
    AppUiModeScope.mode: AppUiMode.Tv
    TvShortcutScope {
        anchors.fill: parent
        tvMode: true
        AppUiModeSelectionScreen { anchors.fill: parent }
    }
}
)";
