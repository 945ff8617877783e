/*
 * Supplies four QML pages as constant byte arrays, one for each kind of check on the shared views.
 * Each page exposes what a test has to change or read as a property or alias on its root, so C++
 * sets it there and looks at the inner items by objectName. The gallery picks its layout from the
 * window: wider than tall it shows three areas side by side, otherwise the skeleton grid is hidden
 * and the columns take nearly the full width. Titles and messages translated through qsTranslate
 * follow the installed translator, while the others stay fixed.
 */
#pragma once

// Inline QML of the shared-view tests (kept out of the test file so moc reads it plainly).

#include <QByteArray>

namespace shared_views_qml {

// A gallery of the shared views over the backdrop: marquee, skeletons, empty and error views.
inline const QByteArray kGallery = R"QML(
import QtQuick
import Orvane

Item {
    id: host
    property int retries: 0
    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    KelvoBackdrop {
        objectName: "backdrop"
        anchors.fill: parent

        Column {
            id: left
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 24
            width: parent.width > parent.height ? parent.width / 3 : parent.width - 48
            spacing: 16
            Text { width: parent.width; text: qsTranslate("movies", "Movies"); font: Theme.headlineMedium; color: Theme.onSurface; horizontalAlignment: Text.AlignLeft }
            Rectangle {
                width: 220; height: 40; radius: 8; color: Theme.surfaceContainerHigh
                LoopingMarqueeText {
                    objectName: "marquee"
                    anchors.fill: parent
                    anchors.margins: 8
                    text: "  Documentaries, nature and travel from around the world  "
                }
            }
            Rectangle {
                width: 220; height: 40; radius: 8; color: Theme.surfaceContainerHigh
                LoopingMarqueeText {
                    objectName: "marqueeFits"
                    anchors.fill: parent
                    anchors.margins: 8
                    text: "Drama"
                }
            }
            LoadingSkeletonList {
                objectName: "skeletonListView"
                width: parent.width
                height: host.height > host.width ? 260 : 420
                itemCount: 10
                message: qsTranslate("loading_series_details", "Loading series details...")
            }
        }

        LoadingSkeletonGrid {
            objectName: "skeletonGridView"
            visible: host.width > host.height
            anchors.left: left.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width / 3
            itemCount: 8
            columnCount: 2
            message: ""
        }

        Column {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            width: host.width > host.height ? parent.width / 3 - 48 : parent.width - 48
            spacing: 24
            EmptyStateView {
                objectName: "emptyView"
                width: parent.width
                message: qsTranslate("no_seasons_found", "No seasons found.")
            }
            ErrorStateView {
                objectName: "errorView"
                width: parent.width
                message: "Could not reach the server. Check the connection and try again."
                onRetry: host.retries++
            }
        }
    }
}
)QML";

// Starts with no text and 120 px wide, so a test decides through the aliases when the text is too
// long. The aliases are two-way: setting marqueeWidth on the root resizes the inner item itself,
// which makes it weigh scrolling against standing still again. The pixel size is fixed so that the
// text width does not hang on the theme's fonts.
inline const QByteArray kMarquee = R"QML(
import QtQuick
import Orvane

Item {
    property alias text: marquee.text
    property alias active: marquee.active
    property alias marqueeWidth: marquee.width
    LoopingMarqueeText {
        id: marquee
        objectName: "marquee"
        width: 120
        font.pixelSize: 16
    }
}
)QML";

// The two views stand side by side and fill an 800 by 600 window. The list gets no message at
// first and the grid has one from the start, so a single load shows both the hidden and the
// visible case. Only the list's message is aliased, for the test to fill it later. The width of
// 400 and the two columns feed the tile size worked out in the test.
inline const QByteArray kSkeletons = R"QML(
import QtQuick
import Orvane

Item {
    property alias message: list.message
    LoadingSkeletonList { id: list; objectName: "list"; width: 400; height: 600; itemCount: 10 }
    LoadingSkeletonGrid { objectName: "grid"; x: 400; width: 400; height: 600; itemCount: 8; columnCount: 2; message: "Loading" }
}
)QML";

// A labelled text field of a given height, dense or not, with typed text.
inline const QByteArray kTextField = R"QML(
import QtQuick
import Orvane

Item {
    property alias fieldHeight: field.height
    property alias dense: field.dense
    AppTextField {
        id: field
        objectName: "field"
        width: 300
        labelText: "Server URL"
        text: "http://127.0.0.1:34875/gjpqy"
    }
}
)QML";

} // namespace shared_views_qml
