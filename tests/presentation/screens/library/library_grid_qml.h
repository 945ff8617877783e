/*
 * Builds the QML source of a bare test host around the library grid. The text holds placeholders,
 * and host() fills them in and returns bytes ready to load. In the loaded item one nav object
 * feeds the panel, the chips and the folder header, while one grid object feeds the poster grid,
 * so a test can reach the shared state through the host's grid and nav properties.
 */
#pragma once

// Inline QML of the library grid tests (kept out of the test files so moc reads them plainly).
// `%KIND%` is "Movie" or "Series"; `%WIDE%` picks the category panel (true) or the chips.

#include <QByteArray>
#include <QString>

namespace library_grid_qml {

// The panel takes a fifth of the width, up to 320: a host 1920 wide gives 320, one 1200 wide gives
// 240. Without the panel its width is 0, so the column anchored to its right edge begins at the
// host's left side.
inline const char *kHost = R"QML(
import QtQuick
import Orvane

Item {
    id: host
    readonly property bool wide: %WIDE%
    property %KIND%GridState grid: %KIND%GridState { smallPhoneLayout: !Theme.tvMode && Math.min(host.width, host.height) < 500 }
    property %KIND%CategoryNavigation nav: %KIND%CategoryNavigation {
        itemExtent: ScreenLayout.tvStandardSidebarItemExtent(host, host.height)
    }
    property string headerTitle: ""
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }

    TvShortcutScope {
        anchors.fill: parent
        tvMode: Theme.tvMode

        LibraryCategoryPanel {
            id: panel
            objectName: "categoryPanel"
            visible: host.wide
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: host.wide ? Math.min(320, host.width * 0.2) : 0
            nav: host.nav
        }
        Column {
            anchors.left: panel.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            LibraryCategoryChips {
                objectName: "categoryChips"
                visible: !host.wide
                width: parent.width
                height: host.wide ? 0 : implicitHeight
                nav: host.nav
            }
            LibraryFolderHeader {
                id: header
                width: parent.width
                nav: host.nav
                title: host.headerTitle
                categoryId: host.nav.selectedId
            }
            LibraryPosterGrid {
                objectName: "posterGrid"
                width: parent.width
                height: parent.height - header.height - (host.wide ? 0 : 64)
                gridState: host.grid
            }
        }
    }
}
)QML";

inline QByteArray host(const QString &kind, bool wide)
{
    // The replacements work on a copy, and each covers every occurrence, so a property's type and
    // the object assigned to it change together.
    QString text = QString::fromUtf8(kHost);
    text.replace(QStringLiteral("%KIND%"), kind);
    text.replace(QStringLiteral("%WIDE%"), wide ? QStringLiteral("true") : QStringLiteral("false"));
    return text.toUtf8();
}

} // namespace library_grid_qml
