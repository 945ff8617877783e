/*
 * Holds one QML page as a constant byte array, which the tests load into a window, drive with keys
 * and search by objectName. The drop-down and the segmented control only report a choice; the
 * handlers on the page write it back to currentIndex. The drop-down and the tile also log each
 * report in the root's chosen and toggles arrays, where C++ can count how often a signal fired and
 * with what value.
 */
#pragma once

// Inline QML of the kit key tests (kept out of the test file so moc reads it plainly): a page of
// the shared kit widgets inside the TV key handling, as a settings or filter screen holds them.

#include <QByteArray>

namespace kit_keys_qml {

// The order of the column is the order in which Down walks the stops, and the tests count presses
// from "opener", which takes the first focus, so adding or moving an item shifts them all. The
// genre list has eight entries, last index 7, which the test of the list's end relies on. The
// handlers assign the result of concat because a var property signals a change on assignment, not
// when its array is altered in place.
inline const QByteArray kPage = R"QML(
import QtQuick
import Orvane

Item {
    id: host
    property var chosen: []
    property var toggles: []
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    Rectangle { anchors.fill: parent; color: Theme.background }

    TvShortcutScope {
        anchors.fill: parent
        tvMode: Theme.tvMode

        Column {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 40
            width: Math.min(520, host.width - 80)
            spacing: 20

            TvFocusable {
                objectName: "opener"
                width: 200
                height: 48
                autofocus: true
                Text { anchors.centerIn: parent; text: "Open"; color: Theme.onSurface }
            }
            AppDropdownField {
                id: genre
                objectName: "genreField"
                width: parent.width
                labelText: "Genre"
                placeholderText: "All"
                options: ["All", "Action", "Comedy", "Drama", "Horror", "Romance", "Thriller", "Western"]
                currentIndex: 0
                onActivated: (index) => { genre.currentIndex = index; host.chosen = host.chosen.concat([index]) }
            }
            AppSegmentedControl {
                id: segments
                objectName: "modes"
                width: parent.width
                options: ["Xtream", "M3U", "Managed"]
                currentIndex: 0
                onActivated: (index) => segments.currentIndex = index
            }
            AppExpansionTile {
                id: tile
                objectName: "advanced"
                width: parent.width
                title: "Advanced"
                subtitle: "Buffering and decoding"
                iconName: "settings"
                onToggled: (expanded) => host.toggles = host.toggles.concat([expanded])
                TvFocusable {
                    objectName: "advancedOption"
                    width: parent.width
                    height: 48
                    Text { anchors.centerIn: parent; text: "Hardware decoding"; color: Theme.onSurface }
                }
            }
            TvFocusable {
                objectName: "last"
                width: 200
                height: 48
                Text { anchors.centerIn: parent; text: "Done"; color: Theme.onSurface }
            }
        }
    }
}
)QML";

} // namespace kit_keys_qml
