import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 5, classic theme: the running tunnel with all its details in one
// column, a Favorite row, a Disconnect button and a keyboard focus chain.
Item {
    id: statusWidget
    objectName: "statusWidget"

    readonly property var statusModel: qmlMainModel.statusModel
    readonly property color backgroundColor: "#22262f"
    readonly property color colorBoxShader: "#0AFFFFFF"
    readonly property color colorRectangle: "#15181D"
    readonly property color colorPressedRectangle: "#49505c"
    readonly property color colorFocusedRectangle: "#6e7275"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutRowHeight: 35
    readonly property int layoutNotificationRowHeight: 30
    readonly property int layoutInfoIndent: 40
    readonly property int layoutPinWidth: 20
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000
    readonly property bool infoRowsShown: statusModel.stealthIcon || statusModel.isSSLConnection
                                          || statusModel.isObsTCP

    onVisibleChanged: {
        if (visible && qmlMainModel.isAccessibility)
            statusText.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: statusWidget.backgroundColor
    }

    // One detail row: label at the left, value at the right, the pin slot
    // at the far right.
    component DetailRow: Rectangle {
        id: row
        property alias labelText: rowLabel.text
        property alias labelObjectName: rowLabel.objectName
        property alias valueText: rowValue.text
        property alias valueObjectName: rowValue.objectName
        property string labelToolTip: ""
        property string valueToolTip: ""
        default property alias pinSlot: pinHolder.data
        Layout.fillWidth: true
        Layout.preferredHeight: statusWidget.layoutRowHeight
        color: statusWidget.colorBoxShader
        radius: 2

        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pointSize: 10
            MouseArea {
                id: labelArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            ToolTip.visible: labelArea.containsMouse && row.labelToolTip !== ""
            ToolTip.text: row.labelToolTip
            ToolTip.delay: statusWidget.tooltipDelay
            ToolTip.timeout: statusWidget.tooltipTimeout
        }
        Text {
            id: rowValue
            anchors.right: pinHolder.left
            anchors.rightMargin: 6
            anchors.left: rowLabel.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            color: "white"
            font.pointSize: 10
            MouseArea {
                id: valueArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            ToolTip.visible: valueArea.containsMouse && row.valueToolTip !== ""
            ToolTip.text: row.valueToolTip
            ToolTip.delay: statusWidget.tooltipDelay
            ToolTip.timeout: statusWidget.tooltipTimeout
        }
        Item {
            id: pinHolder
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: statusWidget.layoutPinWidth
            height: parent.height
        }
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
            color: "#6b6f72"
            font.pointSize: 8
            font.bold: true
            MouseArea {
                id: versionArea
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            ToolTip.visible: versionArea.containsMouse && qmlMainModel.versionToolTip !== ""
            ToolTip.text: qmlMainModel.versionToolTip
            ToolTip.delay: statusWidget.tooltipDelay
            ToolTip.timeout: statusWidget.tooltipTimeout
        }

        // Server site, state and public address.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: statusWidget.layoutLeftMargin
            Layout.rightMargin: statusWidget.layoutRightMargin
            spacing: 10

            Image {
                objectName: "flag"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 22
                source: statusModel.flag !== "" ? "qrc" + statusModel.flag : "qrc:images/halvorenlogo_20170502.png"
                // Loaded at the size drawn, in the screen's pixels.
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: false
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "country"
                    Layout.fillWidth: true
                    text: statusModel.country
                    color: "white"
                    font.family: "Sans Serif"
                    font.pointSize: 11
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "city"
                    Layout.fillWidth: true
                    text: statusModel.city
                    color: "#6b6f72"
                    font.family: "Sans Serif"
                    font.pointSize: 9
                    elide: Text.ElideRight
                }
            }
            ColumnLayout {
                Layout.maximumWidth: 150
                spacing: 2
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 5
                    Text {
                        id: statusText
                        objectName: "status"
                        text: statusModel.statusText
                        color: statusModel.statusColor
                        font.bold: true
                        font.pointSize: 10
                        activeFocusOnTab: true
                        KeyNavigation.tab: refreshButton
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Current Status is " + statusModel.statusText
                        Accessible.description: "Status of VPN"
                    }
                    Text {
                        objectName: "fastatus"
                        text: "&#xf111;"
                        textFormat: Text.RichText
                        color: statusModel.statusIconColor
                        font.family: "FontAwesome"
                        font.pixelSize: 10
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 5
                    Text {
                        objectName: "publicIp"
                        Layout.maximumWidth: 125
                        text: "<font color=\"white\">" + statusModel.publicIp + "</font>"
                        textFormat: Text.StyledText
                        linkColor: "white"
                        elide: Text.ElideRight
                        font.pointSize: 9
                        onLinkActivated: function(link) { ServiceLink.open(link) }
                        MouseArea {
                            id: publicIpArea
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.NoButton
                            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                        }
                        ToolTip.visible: publicIpArea.containsMouse && statusModel.toolTipPublicIp !== ""
                        ToolTip.text: statusModel.toolTipPublicIp
                        ToolTip.delay: statusWidget.tooltipDelay
                        ToolTip.timeout: statusWidget.tooltipTimeout
                    }
                    Image {
                        id: refreshButton
                        objectName: "refreshPublicIp"
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        source: "qrc:faicons/refresh-page-option-gray.png"
                        sourceSize: Qt.size(32, 32)
                        smooth: true
                        mipmap: false
                        opacity: activeFocus ? 0.5 : 1.0
                        focus: qmlMainModel.isAccessibility
                        activeFocusOnTab: true
                        KeyNavigation.tab: pinArea.visible ? pinArea : disconnectButton
                        Keys.onReturnPressed: statusModel.emitRefreshPublicIp()
                        Keys.onSpacePressed: statusModel.emitRefreshPublicIp()
                        Accessible.role: Accessible.Button
                        Accessible.name: "Refresh Public IP"
                        Accessible.description: "Refresh Public IP"
                        Accessible.onPressAction: statusModel.emitRefreshPublicIp()
                        MouseArea {
                            id: refreshArea
                            objectName: "refreshPublicIpArea"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: statusModel.emitRefreshPublicIp()
                        }
                        ToolTip.visible: refreshArea.containsMouse
                        ToolTip.text: "Detect Public IP again"
                        ToolTip.delay: statusWidget.tooltipDelay
                        ToolTip.timeout: statusWidget.tooltipTimeout
                    }
                }
            }
        }

        // Kind of connection; a gap of the same place when there is none.
        Item {
            Layout.preferredHeight: 20
            visible: !statusWidget.infoRowsShown
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            Layout.leftMargin: statusWidget.layoutInfoIndent
            spacing: 4
            visible: statusWidget.infoRowsShown
            RowLayout {
                visible: statusModel.stealthIcon
                spacing: 8
                Image {
                    objectName: "stealthIcon"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    source: "qrc:images/ic_stealth.png"
                    sourceSize: Qt.size(48, 48)
                    smooth: true
                }
                Text {
                    objectName: "stealthLabel"
                    text: "Stealth Connection"
                    color: "#6b6f72"
                    font.pointSize: 10
                }
            }
            RowLayout {
                visible: statusModel.isSSLConnection
                spacing: 8
                Image {
                    objectName: "sslInfoIcon"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    source: "qrc:images/ssl_info.svg"
                    sourceSize: Qt.size(48, 48)
                }
                Text {
                    objectName: "sslInfoLabel"
                    text: "SSL Connection"
                    color: "#575A61"
                    font.pointSize: 10
                }
            }
            RowLayout {
                visible: statusModel.isObsTCP
                spacing: 8
                Image {
                    objectName: "obsTCPIcon"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    source: "qrc:images/obfuscated_icon.svg"
                    sourceSize: Qt.size(48, 48)
                }
                Text {
                    objectName: "obsTCPLabel"
                    text: "ObsTCP Connection"
                    color: "#575A61"
                    font.pointSize: 10
                }
            }
        }

        // The details. Where the window leaves too little room, the rows
        // scroll, in whole rows, with a scroll bar to reach the last ones.
        Item {
            id: detailsSpace
            readonly property int rowPitch: statusWidget.layoutRowHeight + details.spacing
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: statusWidget.layoutLeftMargin
            Layout.rightMargin: statusWidget.layoutRightMargin
            Layout.preferredHeight: details.implicitHeight
            Layout.maximumHeight: details.implicitHeight
            Layout.minimumHeight: Math.min(details.implicitHeight, 3 * rowPitch - details.spacing)

            Flickable {
                id: detailsView
                objectName: "details"
                width: parent.width
                height: Math.min(contentHeight,
                                 Math.max(1, Math.floor((detailsSpace.height + details.spacing + 0.5) / detailsSpace.rowPitch))
                                 * detailsSpace.rowPitch - details.spacing)
                contentWidth: width
                contentHeight: details.implicitHeight
                clip: true
                interactive: contentHeight > height + 1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    id: detailsScrollBar
                    policy: detailsView.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                ColumnLayout {
                    id: details
                    // Beside the scroll bar, not under it.
                    width: detailsView.width - (detailsView.interactive ? detailsScrollBar.width : 0)
                    spacing: 1

                    DetailRow {
                        labelText: "Tunnel Type"
                        labelObjectName: "tunnelTypeNameLabel"
                        valueText: statusModel.tunnelTypeName
                        valueObjectName: "tunnelTypeName"
                    }
                    DetailRow {
                        labelText: "Conn. Time"
                        labelObjectName: "connectedForLabel"
                        valueText: statusModel.connectedFor
                        valueObjectName: "connectedFor"
                    }
                    DetailRow {
                        labelText: "Protocol"
                        labelObjectName: "protocolLabel"
                        valueText: statusModel.protocol
                        valueObjectName: "protocol"
                    }
                    DetailRow {
                        labelText: "Cipher"
                        labelObjectName: "cipherLabel"
                        valueText: statusModel.cipher
                        valueObjectName: "cipher"
                    }
                    DetailRow {
                        objectName: "hmacWidget"
                        visible: statusModel.enableHmacWidget
                        labelText: "HMAC"
                        labelObjectName: "hmacLabel"
                        valueText: statusModel.textHmac
                        valueObjectName: "hmac"
                    }
                    DetailRow {
                        labelText: statusModel.pfsAndTlsLabelText
                        labelObjectName: "pfsLabel"
                        valueText: statusModel.pfsAndTlsVersionText
                        valueObjectName: "pfsAndTlsVersion"
                        valueToolTip: statusModel.pfsAndTlsVersionToolTip
                    }
                    DetailRow {
                        labelText: "Local IP"
                        labelObjectName: "localIpLabel"
                        valueText: statusModel.localIp
                        valueObjectName: "localIp"
                    }
                    DetailRow {
                        labelText: statusModel.remoteIpLabel
                        labelObjectName: "remoteIpLabel"
                        labelToolTip: statusModel.toolTipRemoteIpLabel
                        valueText: statusModel.remoteIpText
                        valueObjectName: "remoteIp"
                        valueToolTip: statusModel.toolTipRemoteIp

                        Image {
                            id: pinPicture
                            objectName: "pin"
                            anchors.centerIn: parent
                            width: 20
                            height: 15
                            fillMode: Image.PreserveAspectFit
                            source: statusModel.checkedPin ? "qrc:/images/halvoren-pushpin.png"
                                                           : "qrc:/images/halvoren-pushpin-disabled.png"
                            sourceSize: Qt.size(40, 40)
                            smooth: true
                            visible: statusModel.showPinServer && statusModel.enablePinServerIp
                        }
                        MouseArea {
                            id: pinArea
                            objectName: "pinServerIP"
                            anchors.fill: pinPicture
                            anchors.margins: -4
                            visible: pinPicture.visible
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            activeFocusOnTab: true
                            KeyNavigation.tab: disconnectButton
                            Keys.onReturnPressed: statusModel.on_pinServerIP_clicked()
                            Keys.onSpacePressed: statusModel.on_pinServerIP_clicked()
                            Accessible.role: Accessible.Button
                            Accessible.name: statusModel.remoteIpText
                            Accessible.description: "Pin Server IP"
                            Accessible.onPressAction: statusModel.on_pinServerIP_clicked()
                            onClicked: statusModel.on_pinServerIP_clicked()
                            ToolTip.visible: containsMouse && statusModel.toolTipPinServerIp !== ""
                            ToolTip.text: statusModel.toolTipPinServerIp
                            ToolTip.delay: statusWidget.tooltipDelay
                            ToolTip.timeout: statusWidget.tooltipTimeout
                        }
                    }
                    DetailRow {
                        labelText: "DNS"
                        labelObjectName: "dnsInfoLabel"
                        valueText: statusModel.dnsName
                        valueObjectName: "dnsName"
                    }
                    DetailRow {
                        labelText: "Favorite"
                        labelObjectName: "favoriteLabel"
                        valueText: ""
                        valueObjectName: "favoriteValue"

                        Image {
                            objectName: "favorite"
                            anchors.centerIn: parent
                            width: 25
                            height: 25
                            source: statusModel.favorite ? "qrc:images/activeHeart.svg" : "qrc:images/inActiveHeart.svg"
                            sourceSize: Qt.size(50, 50)
                            MouseArea {
                                objectName: "favoriteArea"
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    if (statusModel.favorite) {
                                        statusModel.favorite = false
                                        statusModel.unsetServerAsFavorite()
                                    } else {
                                        statusModel.favorite = true
                                        statusModel.setServerAsFavorite()
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        // Traffic and Disconnect.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: statusWidget.layoutLeftMargin
            Layout.rightMargin: statusWidget.layoutRightMargin
            Layout.bottomMargin: 12
            spacing: 6

            GridLayout {
                columns: 2
                rowSpacing: 2
                columnSpacing: 6
                Text {
                    objectName: "fasent"
                    text: "&#xf062;"
                    textFormat: Text.RichText
                    font.family: "FontAwesome"
                    font.pixelSize: 11
                    color: "#677885"
                }
                Text {
                    objectName: "sent"
                    text: statusModel.sentByte
                    color: "#6b6f72"
                    font.pointSize: 9
                }
                Text {
                    objectName: "fareceived"
                    text: "&#xf063;"
                    textFormat: Text.RichText
                    font.family: "FontAwesome"
                    font.pixelSize: 11
                    color: "#677885"
                }
                Text {
                    objectName: "received"
                    text: statusModel.receivedByte
                    color: "#6b6f72"
                    font.pointSize: 9
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                id: disconnectButton
                objectName: "disconnectButton"
                Layout.preferredWidth: disconnectContent.implicitWidth * 1.3
                Layout.preferredHeight: disconnectContent.implicitHeight * 1.5
                radius: 8
                color: disconnectArea.pressed ? statusWidget.colorPressedRectangle
                     : activeFocus ? statusWidget.colorFocusedRectangle : statusWidget.colorRectangle
                activeFocusOnTab: true
                KeyNavigation.tab: statusText
                Keys.onReturnPressed: statusModel.emitStopOpenVpn()
                Keys.onSpacePressed: statusModel.emitStopOpenVpn()
                Accessible.role: Accessible.Button
                Accessible.name: "Disconnect"
                Accessible.description: "Disconnect VPN"
                Accessible.onPressAction: statusModel.emitStopOpenVpn()

                Row {
                    id: disconnectContent
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        source: "qrc:faicons/remove-symbol-red.png"
                        sourceSize: Qt.size(32, 32)
                        smooth: true
                    }
                    Text {
                        objectName: "disconnect"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Disconnect"
                        color: "white"
                        font.bold: true
                        font.pointSize: Qt.platform.os === "osx" ? 14 : 12
                    }
                }
                MouseArea {
                    id: disconnectArea
                    objectName: "disconnectArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        statusText.forceActiveFocus()
                        statusModel.emitStopOpenVpn()
                    }
                }
            }
        }

        // Announcement, due date and update notices.
        Rectangle {
            objectName: "advertisement"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(statusWidget.layoutNotificationRowHeight, advertisementText.implicitHeight + 8)
            visible: qmlMainModel.advertisementVisible
            color: "#FFA500"
            Text {
                id: advertisementText
                anchors.left: parent.left
                anchors.right: advertisementClose.left
                anchors.leftMargin: 8
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: qmlMainModel.advertisementText
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: "white"
                font.pointSize: 10
                horizontalAlignment: Text.AlignHCenter
                onLinkActivated: function(link) { ServiceLink.open(link) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
            Rectangle {
                id: advertisementClose
                objectName: "advertisementClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                radius: 7
                color: "transparent"
                border.color: "white"
                Text {
                    anchors.centerIn: parent
                    text: "X"
                    color: "white"
                    font.pixelSize: 9
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: qmlMainModel.hideAdvertisement()
                }
            }
        }
        Rectangle {
            objectName: "nextDueDateWarning"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(statusWidget.layoutNotificationRowHeight, dueDateLabel.implicitHeight + 6)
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
            Layout.preferredHeight: Math.max(statusWidget.layoutNotificationRowHeight, updateLabel.implicitHeight + 6)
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
