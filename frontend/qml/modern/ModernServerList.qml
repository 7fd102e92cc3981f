import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 2, modern theme: every server site as a rounded row, with the
// sort and filter boxes above; a click picks the server and returns to
// screen 1.
Item {
    id: serverListWidget
    objectName: "serverListWidget"

    readonly property var listModel: qmlMainModel.serverListModel
    readonly property color backgroundColor: "#0c0e27"
    readonly property color colorBoxShader: "#272c4a"
    readonly property int layoutLeftMargin: 10
    readonly property int layoutRightMargin: 10
    readonly property int layoutNotificationRowHeight: 30
    readonly property int rowHeight: 50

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
    // Backdrops take their size from the screen, which has it from the moment
    // it is created: each picture is decoded once, at that size, and every
    // screen and panel showing it shares the one copy.
    Image {
        anchors.fill: parent
        source: "qrc:images/background.svg"
        sourceSize: Qt.size(serverListWidget.width, serverListWidget.height)
        fillMode: Image.PreserveAspectFit
    }

    // The look of both boxes.
    component ModernBox: ComboBox {
        id: box
        property bool validRole: false
        implicitWidth: 120
        implicitHeight: 25
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        font.pointSize: 11
        enabled: count > 1
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.15)
            border.width: box.activeFocus ? 1 : 0
            border.color: Qt.rgba(box.palette.highlight.r, box.palette.highlight.g, box.palette.highlight.b, 0.3)
        }
        contentItem: Text {
            leftPadding: 8
            rightPadding: box.indicator.width + 6
            text: box.displayText
            color: box.pressed ? "grey" : "white"
            font: box.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        indicator: Canvas {
            x: box.width - width - 8
            y: (box.height - height) / 2
            width: 10
            height: 6
            contextType: "2d"
            property color fill: box.pressed ? "grey" : "white"
            onFillChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, 0)
                ctx.lineTo(width, 0)
                ctx.lineTo(width / 2, height)
                ctx.closePath()
                ctx.fillStyle = fill
                ctx.fill()
            }
        }
        delegate: Component {
            ItemDelegate {
                id: entry
                width: box.popup.width - 10
                height: 25
                // The text takes the entry's full height.
                topPadding: 0
                bottomPadding: 0
                enabled: box.validRole ? modelData.valid : true
                background: Rectangle {
                    radius: 10
                    color: entry.hovered ? "#03a1fc" : "#272c4a"
                    border.width: 1
                    border.color: modelData.displayName === box.displayText ? qmlMainModel.halvGreenColor : "#0c0e27"
                }
                contentItem: Text {
                    text: modelData.displayName
                    color: entry.enabled ? "white" : "grey"
                    font.pointSize: 12
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        popup: Popup {
            y: box.height + 2
            width: Math.max(125, box.width)
            implicitHeight: Math.min(contentItem.implicitHeight + 10, 300)
            padding: 5
            background: Rectangle {
                radius: 5
                color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
            }
            contentItem: ListView {
                clip: true
                spacing: 2
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
                ScrollIndicator.vertical: ScrollIndicator {}
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: qmlMainModel.showCustomLogo ? 217 : 180
            Layout.preferredHeight: qmlMainModel.showCustomLogo ? 55 : 20
            Image {
                objectName: "logo"
                anchors.fill: parent
                source: "qrc:images/halvorennewlogo_flat.svg"
                sourceSize: Qt.size(360, 40)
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
            Layout.topMargin: 5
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

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: serverListWidget.layoutLeftMargin
            Layout.rightMargin: serverListWidget.layoutRightMargin
            spacing: 4

            Text {
                objectName: "sortLabel"
                text: qsTr("Sort:")
                color: "white"
                font.pointSize: 10
            }
            ModernBox {
                id: sortBox
                objectName: "sortComboBox"
                validRole: true
                model: listModel.sortList
                textRole: "displayName"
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
            }
            Text {
                objectName: "filterLabel"
                Layout.leftMargin: 4
                text: qsTr("Filter:")
                color: "white"
                font.pointSize: 10
            }
            ModernBox {
                id: filterBox
                objectName: "filterComboBox"
                model: listModel.filterList
                textRole: "displayName"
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
            }
        }

        ListView {
            id: serverSites
            objectName: "serverSites"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.leftMargin: serverListWidget.layoutLeftMargin
            Layout.rightMargin: serverListWidget.layoutRightMargin
            clip: true
            spacing: 4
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
                width: serverSites.width - 8
                height: serverListWidget.rowHeight
                radius: 20
                readonly property bool selected: listModel.selectedServer !== null
                                                 && listModel.selectedServer.serverId === modelData.serverId
                color: serverListWidget.colorBoxShader
                border.width: selected ? 2 : 1
                border.color: selected ? qmlMainModel.halvGreenColor : serverListWidget.colorBoxShader
                Keys.onReturnPressed: pick()
                Keys.onEnterPressed: pick()
                Keys.onSpacePressed: pick()
                function pick() {
                    listModel.selectedServer = modelData
                    listModel.serverClicked(modelData)
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: row.border.width
                    radius: row.radius
                    color: rowArea.pressed ? "#085c8c" : rowArea.containsMouse ? "#03a1fc" : "#272c4a"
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
                    width: 35
                    height: 35
                    source: "qrc" + modelData.flagSvg
                    sourceSize: Qt.size(70, 70)
                    fillMode: Image.PreserveAspectFit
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
                        font.pointSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "listCity"
                        width: parent.width
                        text: modelData.cityName
                        color: "white"
                        font.pointSize: 10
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

        Rectangle {
            id: dismissButton
            objectName: "dismiss"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Layout.preferredWidth: serverListWidget.width - 20
            Layout.preferredHeight: 40
            radius: 20
            color: dismissArea.pressed ? "#7ec200" : "#b2f43b"
            border.width: activeFocus ? 2 : 0
            border.color: "white"
            activeFocusOnTab: true
            KeyNavigation.tab: sortBox
            Keys.onReturnPressed: listModel.dismissed()
            Keys.onEnterPressed: listModel.dismissed()
            Keys.onSpacePressed: listModel.dismissed()
            Text {
                anchors.centerIn: parent
                text: "Dismiss"
                color: "#0c0e27"
                font.pointSize: 12
                font.bold: true
            }
            MouseArea {
                id: dismissArea
                objectName: "dismissArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: listModel.dismissed()
            }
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
