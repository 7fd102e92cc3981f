import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 2, classic theme: every server site as a row, with the sort and
// filter boxes above; a click picks the server and returns to screen 1.
Item {
    id: serverListWidget
    objectName: "serverListWidget"

    readonly property var listModel: qmlMainModel.serverListModel
    readonly property color backgroundColor: "#22262f"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutNotificationRowHeight: 30
    readonly property int rowHeight: 39

    onVisibleChanged: {
        if (visible && qmlMainModel.isAccessibility)
            sortBox.forceActiveFocus()
    }

    function indexOfName(list, name) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i].displayName === name)
                return i
        }
        return -1
    }

    Rectangle {
        anchors.fill: parent
        color: serverListWidget.backgroundColor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 217
            Layout.preferredHeight: 55
            Image {
                objectName: "logo"
                anchors.fill: parent
                source: "qrc:images/halvorenlogo_20170502.png"
                sourceSize: Qt.size(434, 110)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: !qmlMainModel.showCustomLogo
            }
            QmlImageCustom {
                objectName: "customLogo"
                anchors.fill: parent
                image: qmlMainModel.customLogo
                visible: qmlMainModel.showCustomLogo
            }
        }
        Text {
            objectName: "version"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            text: qmlMainModel.version
            color: "#727374"
            font.pointSize: 8
            font.bold: true
            MouseArea {
                id: versionArea
                anchors.fill: parent
                hoverEnabled: true
            }
            ToolTip.visible: versionArea.containsMouse && qmlMainModel.versionToolTip !== ""
            ToolTip.text: qmlMainModel.versionToolTip
            ToolTip.delay: 1000
            ToolTip.timeout: 3000
        }

        // Sort and filter.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: serverListWidget.layoutLeftMargin
            Layout.rightMargin: serverListWidget.layoutRightMargin
            spacing: 6

            Text {
                objectName: "sortLabel"
                text: qsTr("Sort:")
                color: "white"
                font.pointSize: 10
            }
            ComboBox {
                id: sortBox
                objectName: "sortComboBox"
                Layout.fillWidth: true
                Layout.preferredHeight: 25
                model: listModel.sortList
                textRole: "displayName"
                font.pointSize: 10
                focus: qmlMainModel.isAccessibility
                KeyNavigation.tab: filterBox
                Component.onCompleted: {
                    var index = serverListWidget.indexOfName(listModel.sortList, listModel.currentTextSortBox)
                    if (index >= 0)
                        currentIndex = index
                    else if (currentIndex >= 0 && currentIndex < count)
                        select(currentIndex)
                }
                function select(index) {
                    if (index >= 0 && index < listModel.sortList.length) {
                        listModel.selectedSorting = listModel.sortList[index]
                        listModel.refreshServerSitesView()
                    }
                }
                onCurrentIndexChanged: select(currentIndex)
                delegate: ItemDelegate {
                    // As wide as the list, which lies inside the popup's
                    // padding, and the text the entry's full height.
                    width: ListView.view ? ListView.view.width : sortBox.popup.availableWidth
                    height: 25
                    topPadding: 0
                    bottomPadding: 0
                    enabled: modelData.valid
                    highlighted: sortBox.highlightedIndex === index
                    contentItem: Text {
                        text: modelData.displayName
                        color: modelData.valid ? "black" : "grey"
                        font.pointSize: 10
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                popup.padding: 1
                popup.focus: qmlMainModel.isAccessibility
                popup.onClosed: sortBox.forceActiveFocus()
                Accessible.name: "Sort " + displayText
            }
            Text {
                objectName: "filterLabel"
                Layout.leftMargin: 6
                text: qsTr("Filter:")
                color: "white"
                font.pointSize: 10
            }
            ComboBox {
                id: filterBox
                objectName: "filterComboBox"
                Layout.fillWidth: true
                Layout.preferredHeight: 25
                model: listModel.filterList
                textRole: "displayName"
                font.pointSize: 10
                KeyNavigation.tab: serverSites
                Component.onCompleted: {
                    var index = serverListWidget.indexOfName(listModel.filterList, listModel.currentTextFilterBox)
                    if (index >= 0)
                        currentIndex = index
                }
                onCurrentIndexChanged: {
                    if (currentIndex >= 0 && currentIndex < listModel.filterList.length) {
                        listModel.selectedFilter = listModel.filterList[currentIndex]
                        listModel.refreshServerSitesView()
                    }
                }
                delegate: ItemDelegate {
                    // As wide as the list, which lies inside the popup's
                    // padding, and the text the entry's full height.
                    width: ListView.view ? ListView.view.width : filterBox.popup.availableWidth
                    height: 25
                    topPadding: 0
                    bottomPadding: 0
                    highlighted: filterBox.highlightedIndex === index
                    contentItem: Text {
                        text: modelData.displayName
                        color: "black"
                        font.pointSize: 10
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                popup.padding: 1
                popup.focus: qmlMainModel.isAccessibility
                popup.onClosed: filterBox.forceActiveFocus()
                Accessible.name: "Filter " + displayText
            }
        }

        ListView {
            id: serverSites
            objectName: "serverSites"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 10
            clip: true
            spacing: 1
            model: listModel.serverList
            activeFocusOnTab: true
            keyNavigationEnabled: true
            KeyNavigation.tab: dismissButton
            ScrollBar.vertical: ScrollBar {
                objectName: "serverScrollBar"
                policy: ScrollBar.AsNeeded
            }
            delegate: Rectangle {
                id: row
                objectName: "listView"
                width: serverSites.width
                height: serverListWidget.rowHeight
                readonly property bool selected: listModel.selectedServer !== null
                                                 && listModel.selectedServer.serverId === modelData.serverId
                color: selected ? "#434a55" : (ListView.isCurrentItem && serverSites.activeFocus ? "#6e7275" : "#292d36")
                Keys.onReturnPressed: pick()
                Keys.onEnterPressed: pick()
                Keys.onSpacePressed: pick()
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.countryName + modelData.cityName
                Accessible.description: "Server Name"
                function pick() {
                    listModel.selectedServer = modelData
                    listModel.serverClicked(modelData)
                }

                Rectangle {
                    id: hoverLayer
                    anchors.fill: parent
                    color: rowArea.pressed ? "grey" : "#6e7275"
                    opacity: (rowArea.containsMouse && !row.selected) || rowArea.pressed ? 1 : 0
                }
                MouseArea {
                    id: rowArea
                    objectName: "rowArea"
                    anchors.fill: parent
                    anchors.margins: -10
                    hoverEnabled: true
                    onClicked: row.pick()
                }
                Image {
                    id: flag
                    objectName: "flag"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    height: 18
                    width: height * 12 / 9
                    source: "qrc" + modelData.flag
                    // Loaded at the size drawn, in the screen's pixels.
                    sourceSize: Qt.size(width, height)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                Column {
                    anchors.left: flag.right
                    anchors.leftMargin: 12
                    anchors.right: icons.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "listCountryName"
                        width: parent.width
                        text: modelData.countryName
                        color: "white"
                        font.bold: true
                        font.pointSize: 10
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "listCity"
                        width: parent.width
                        text: modelData.cityName
                        color: "white"
                        font.pointSize: 9
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: icons
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Image {
                        objectName: "pinned"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        visible: modelData.pinned
                        source: modelData.isPinnedEnabled ? "qrc:images/halvoren-pushpin.png"
                                                          : "qrc:/images/halvoren-pushpin-grey.png"
                        sourceSize: Qt.size(40, 40)
                    }
                    Image {
                        objectName: "dedicated"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        visible: modelData.dedicated
                        source: "qrc:images/dedicated-ip.png"
                        sourceSize: Qt.size(40, 40)
                    }
                    Image {
                        objectName: "heart"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 25
                        height: 25
                        source: modelData.favorite ? "qrc:images/activeHeart.svg" : "qrc:images/inActiveHeart.svg"
                        sourceSize: Qt.size(50, 50)
                        MouseArea {
                            objectName: "heartArea"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (modelData.favorite) {
                                    modelData.favorite = false
                                    qmlMainModel.unsetServerAsFavorite(modelData.serverId)
                                } else {
                                    modelData.favorite = true
                                    qmlMainModel.setServerAsFavorite(modelData.serverId)
                                }
                            }
                        }
                    }
                    Item {
                        width: 20
                        height: 20
                    }
                }
            }
        }

        Button {
            id: dismissButton
            objectName: "dismiss"
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: "Dismiss"
            font.pointSize: 10
            KeyNavigation.tab: sortBox
            onClicked: listModel.dismissed()
            Keys.onReturnPressed: listModel.dismissed()
            Keys.onEnterPressed: listModel.dismissed()
        }

        Rectangle {
            objectName: "dueDateRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(serverListWidget.layoutNotificationRowHeight, dueDateLabel.implicitHeight + 6)
            visible: qmlMainModel.nextDueDateWarningVisible
            color: "#FFA500"
            Text {
                id: dueDateLabel
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                text: qmlMainModel.nextDueDateWarningText
                textFormat: Text.RichText
                color: "white"
                font.pointSize: 10
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                onLinkActivated: function(link) { ServiceLink.open(link) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
        Rectangle {
            objectName: "updateRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(serverListWidget.layoutNotificationRowHeight, updateLabel.implicitHeight + 6)
            visible: qmlMainModel.updateAvailable
            color: "#FFA500"
            Text {
                id: updateLabel
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                text: qmlMainModel.updateText
                textFormat: Text.RichText
                color: "white"
                font.pointSize: 10
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                onLinkActivated: function(link) { ServiceLink.open(link) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
    }
}
