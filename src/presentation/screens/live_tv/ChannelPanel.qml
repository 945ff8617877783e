pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The mobile channel panel: category chips, a header and the channel tiles.
Item {
    id: root

    required property LiveTvScreenState screenState
    readonly property alias channelList: list

    signal channelLongPressed(int row)

    CategoryChipRow {
        id: chips
        objectName: "mobileCategoryChips"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        model: root.screenState.mobileCategories
        selectedCategoryId: root.screenState.selectedCategoryId
        onChosen: (categoryId) => {
            // Choosing a chip never moves the chip row.
            const offset = chips.contentX
            root.screenState.mobileCategorySelected(categoryId)
            UiSupport.callLater(() => {
                if (Math.abs(chips.contentX - offset) >= 1)
                    chips.contentX = Math.max(chips.originX, Math.min(offset, chips.originX + chips.contentWidth - chips.width))
            })
        }
    }

    Item {
        id: header
        anchors.top: chips.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        height: title.implicitHeight + 12

        Text {
            id: icon
            anchors.left: parent.left
            anchors.verticalCenter: title.verticalCenter
            text: "\u25A3"
            color: Theme.primary
            font.pixelSize: 18
        }
        Text {
            id: title
            objectName: "mobilePanelTitle"
            horizontalAlignment: Text.AlignLeft
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.right: count.left
            anchors.rightMargin: 8
            anchors.top: parent.top
            anchors.topMargin: 4
            text: {
                root.screenState.selectedChannelId; root.screenState.selectedCategoryId; root.screenState.bodyKind
                const key = root.screenState.mobileTitleKey()
                return key.length > 0 ? qsTranslate(key, root.screenState.mobileTitle()) : root.screenState.mobileTitle()
            }
            textFormat: Text.PlainText
            color: Theme.onSurface
            font: Theme.titleMedium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: count
            anchors.right: parent.right
            anchors.verticalCenter: title.verticalCenter
            text: list.count
            color: Theme.mutedText
            font: Theme.labelMedium
        }
    }

    Rectangle {
        id: divider
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }

    FocusScope {
        id: listScope
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            objectName: "mobileEmptyText"
            anchors.fill: parent
            anchors.margins: 20
            visible: list.count === 0
            text: {
                root.screenState.selectedCategoryId; root.screenState.bodyKind
                return qsTranslate(root.screenState.mobileEmptyKey(), root.screenState.mobileEmptyText())
            }
            color: Theme.mutedText
            font: Theme.bodyMedium
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        ListView {
            id: list
            objectName: "mobileChannelList"
            anchors.fill: parent
            anchors.margins: 10
            model: root.screenState.channels
            spacing: 8
            clip: true
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds

            delegate: ChannelTile {
                required property int index
                required property var model
                readonly property string channelId: model.channelId
                name: model.name
                logo: model.logo
                isFavorite: model.isFavorite
                qualityBadge: model.qualityBadge
                hasHevc: model.hasHevc
                width: ListView.view.width
                height: 60
                isSelected: channelId === root.screenState.selectedChannelId
                onTapped: root.screenState.mobileChannelTapped(index)
                onLongPressed: root.channelLongPressed(index)
            }
        }
    }

    // Scrolls to the selection the controller moved to (a zap), never to a tapped channel.
    Connections {
        target: root.screenState
        function onMobileScrollRequested(row) {
            UiSupport.callLater(() => {
                if (!root || !root.screenState || !root.screenState.isMobileScrollCurrent(row))
                    return
                const target = LiveTvRules.mobileScrollTarget(row, list.originY, list.contentHeight, list.height)
                const motion = LiveTvRules.scrollMotion(target - list.contentY)
                if (motion === 2)
                    list.contentY = target
                else if (motion === 1)
                    { scrollAnimation.to = target; scrollAnimation.restart() }
            })
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 180
        easing.type: Easing.OutCubic
    }
}
