import QtQuick
import Orvane

// The frame of a detail page: black page, app bar with back, title and favourite heart over the
// body, the loading and error views. The page's content goes into `content`.
FocusScope {
    id: frame
    required property DetailScreenState detail
    // While loading: a spinner, or with `loadingSkeleton` the skeleton list with `loadingMessage`.
    property bool loadingSkeleton: false
    property string loadingMessage: ""
    default property alias content: contentHolder.data
    readonly property real topInset: Theme.appBarHeight
    readonly property alias backButton: backButton

    signal backRequested()

    function focusRetry() { errorView.focusRetry() }

    Rectangle {
        anchors.fill: parent
        color: Theme.dark
    }
    Item {
        id: contentHolder
        objectName: "detailContent"
        anchors.fill: parent
        visible: frame.detail.bodyKind === DetailScreenState.BodyContent
    }
    DetailLoadingLoader {
        objectName: "detailLoading"
        anchors.fill: parent
        anchors.topMargin: frame.topInset
        active: frame.detail.bodyKind === DetailScreenState.BodyLoading
        skeleton: frame.loadingSkeleton
        message: frame.loadingMessage
    }
    ErrorStateView {
        id: errorView
        objectName: "detailError"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        anchors.topMargin: frame.topInset + 16
        visible: frame.detail.bodyKind === DetailScreenState.BodyError
        message: frame.detail.bodyMessage
        onRetry: frame.detail.retry()
    }

    Rectangle {
        id: appBar
        objectName: "detailAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Theme.appBarHeight
        color: Theme.alpha(Theme.dark, 0.26)
        TvFocusable {
            id: backButton
            objectName: "detailBackButton"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            borderRadius: 22
            activeFocusOnTab: true
            onTapped: frame.backRequested()
            AppIcon {
                anchors.centerIn: parent
                name: "arrow_back"
                size: 24
                mirrored: backButton.LayoutMirroring.enabled
                color: Theme.light
            }
        }
        Text {
            objectName: "detailAppBarTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: heart.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            text: frame.detail.listTitle
            color: Theme.light
            font: Theme.titleLarge
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        AppIcon {
            id: heart
            objectName: "detailFavoriteHeart"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: frame.detail.isFavorite ? "favorite" : "favorite_border"
            size: 24
            color: frame.detail.isFavorite ? Theme.primary : Theme.light
        }
    }
}
