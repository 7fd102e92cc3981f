import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 5, modern theme: the circular disconnect button over a background
// that pulses until the tunnel is up; the details sit in a drawer.
Item {
    id: statusWidget
    objectName: "statusWidget"

    readonly property var statusModel: qmlMainModel.statusModel
    readonly property bool connected: statusModel.statusText === "CONNECTED"
    readonly property color backgroundColor: "#0c0e27"
    readonly property color colorBoxShader: "#272c4a"
    readonly property color colorLabels: "#9ba1b0"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutRowHeight: 35
    readonly property int layoutNotificationRowHeight: 30
    readonly property int layoutInfoIndent: 40
    readonly property int layoutPinWidth: 20
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000

    Rectangle {
        anchors.fill: parent
        color: statusWidget.backgroundColor
    }
    // Backdrops take their size from the screen, which has it from the moment
    // it is created: each picture is decoded once, at that size, and every
    // screen and panel showing it shares the one copy.
    Image {
        anchors.fill: parent
        source: "qrc:images/background_bright.svg"
        sourceSize: Qt.size(statusWidget.width, statusWidget.height)
        fillMode: Image.PreserveAspectFit
    }
    // Pulses while the tunnel is not up; once it is, the brighter picture
    // below stays.
    Image {
        id: backgroundPulse
        objectName: "backgroundPulse"
        anchors.fill: parent
        source: "qrc:images/background.svg"
        sourceSize: Qt.size(statusWidget.width, statusWidget.height)
        fillMode: Image.PreserveAspectFit
        opacity: 0
        SequentialAnimation on opacity {
            id: backgroundAnimation
            running: statusWidget.visible && !statusWidget.connected
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: 1; duration: 2500; easing.type: Easing.OutQuad }
            NumberAnimation { from: 1; to: 0; duration: 2500; easing.type: Easing.OutQuad }
        }
    }
    NumberAnimation {
        id: backgroundSettle
        target: backgroundPulse
        property: "opacity"
        to: 0
        duration: 1
    }
    onConnectedChanged: {
        if (connected)
            backgroundSettle.restart()
    }

    Rectangle {
        id: disconnectButton
        objectName: "disconnect"
        color: "transparent"
        // In the centre of the screen at 200 x 200, unless the rows below
        // leave less room: then smaller, within the free space.
        readonly property real room: buttonSpace.height - 10
        width: Math.max(80, Math.min(200, room))
        height: width
        x: (statusWidget.width - width) / 2
        y: Math.max(buttonSpace.y + 5,
                    Math.min(statusWidget.height / 2, buttonSpace.y + buttonSpace.height - 5 - height / 2) - height / 2)

        Image {
            objectName: "disconnectBackground"
            anchors.fill: parent
            source: "qrc:images/disconnect_btn_background.svg"
            // The button's largest size; Qt adds the display's pixel ratio.
            sourceSize: Qt.size(200, 200)
            SequentialAnimation on scale {
                running: statusWidget.visible && !statusWidget.connected
                loops: Animation.Infinite
                NumberAnimation { from: 1.0; to: 1.06; duration: 1500; easing.type: Easing.OutQuad }
                NumberAnimation { from: 1.06; to: 1.0; duration: 1500; easing.type: Easing.OutQuad }
            }
        }
        Image {
            id: disconnectPicture
            objectName: "disconnectPicture"
            anchors.fill: parent
            sourceSize: Qt.size(200, 200)
            source: disconnectArea.pressed ? "qrc:images/disconnect_btn_pressed.svg"
                  : disconnectArea.overDisc ? "qrc:images/disconnect_btn_hover.svg"
                  : "qrc:images/disconnect_btn.svg"
        }
        MouseArea {
            id: disconnectArea
            objectName: "disconnectArea"
            anchors.fill: parent
            hoverEnabled: true
            property bool overDisc: false
            function inside(x, y) {
                var radius = disconnectPicture.width / 2
                var dx = x - width / 2
                var dy = y - height / 2
                return dx * dx + dy * dy < radius * radius
            }
            cursorShape: overDisc ? Qt.PointingHandCursor : Qt.ArrowCursor
            onPositionChanged: function(mouse) { overDisc = inside(mouse.x, mouse.y) }
            onExited: overDisc = false
            onPressed: function(mouse) { mouse.accepted = inside(mouse.x, mouse.y) }
            onClicked: statusModel.emitStopOpenVpn()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.preferredHeight: 30
        }
        Item {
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

        Item {
            id: buttonSpace
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        // Server site, state and public address.
        Rectangle {
            objectName: "serverBox"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: statusWidget.width * 0.98
            Layout.preferredHeight: 50
            radius: 20
            color: statusWidget.colorBoxShader

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                Image {
                    objectName: "flag"
                    Layout.preferredWidth: 35
                    Layout.preferredHeight: 35
                    source: statusModel.flagSvg !== "" ? "qrc" + statusModel.flagSvg : "qrc:images/empty_img.png"
                    sourceSize: Qt.size(70, 70)
                    fillMode: Image.PreserveAspectFit
                    mipmap: false
                }
                // At least 120 wide, and as wide as the name needs: long names
                // take the free space; the state at the right keeps its size.
                ColumnLayout {
                    Layout.minimumWidth: 120
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        spacing: 4
                        Text {
                            objectName: "country"
                            // Layouts place their items on whole pixels: capped
                            // at its own fractional width, the name could get up
                            // to half a pixel less and lose its last letter to
                            // the ellipsis. It asks for whole pixels and gets
                            // less only when the box is full.
                            Layout.fillWidth: true
                            Layout.preferredWidth: Math.ceil(implicitWidth)
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            text: statusModel.country
                            color: "white"
                            font.pointSize: 12
                            elide: Text.ElideRight
                        }
                        Image {
                            objectName: "favorite"
                            Layout.preferredWidth: 25
                            Layout.preferredHeight: 25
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
                    Text {
                        objectName: "city"
                        Layout.fillWidth: true
                        text: statusModel.city
                        color: "#6b6f72"
                        font.pointSize: 10
                        elide: Text.ElideRight
                    }
                }
                ColumnLayout {
                    Layout.minimumWidth: implicitWidth
                    spacing: 1
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: 5
                        Text {
                            objectName: "status"
                            text: statusModel.statusText
                            color: statusModel.statusColor
                            font.bold: true
                            font.pointSize: 10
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
                        spacing: 4
                        Text {
                            objectName: "publicIp"
                            Layout.maximumWidth: 100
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
                            focus: true
                            opacity: activeFocus ? 0.5 : 1.0
                            Keys.onReturnPressed: statusModel.emitRefreshPublicIp()
                            Keys.onSpacePressed: statusModel.emitRefreshPublicIp()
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
                Image {
                    objectName: "info"
                    Layout.minimumWidth: 15
                    Layout.preferredWidth: 15
                    Layout.preferredHeight: 15
                    source: "qrc:images/info.ico"
                    sourceSize: Qt.size(32, 32)
                    smooth: true
                    MouseArea {
                        objectName: "infoArea"
                        anchors.fill: parent
                        anchors.margins: -6
                        cursorShape: Qt.PointingHandCursor
                        onClicked: statusModel.showStatusDrawer = true
                    }
                }
            }
        }

        // Traffic.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 6
            Text {
                objectName: "fasent"
                text: "&#xf062;"
                textFormat: Text.RichText
                font.family: "FontAwesome"
                font.pixelSize: 12
                color: "#677885"
            }
            Text {
                objectName: "sent"
                text: statusModel.sentByte
                color: "#6b6f72"
                font.pointSize: 9
            }
            Item {
                Layout.preferredWidth: 14
            }
            Text {
                objectName: "fareceived"
                text: "&#xf063;"
                textFormat: Text.RichText
                font.family: "FontAwesome"
                font.pixelSize: 12
                color: "#677885"
            }
            Text {
                objectName: "received"
                text: statusModel.receivedByte
                color: "#6b6f72"
                font.pointSize: 9
            }
        }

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

    // One detail row of the drawer: label, value, pin slot.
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
        radius: 15

        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            color: statusWidget.colorLabels
            font.pointSize: 12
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
            font.pointSize: 12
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
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: statusWidget.layoutPinWidth
            height: parent.height
        }
    }

    Drawer {
        id: detailsDrawer
        objectName: "statusDrawer"
        edge: Qt.TopEdge
        width: statusWidget.width
        // Down to the bottom of the screen, so that nothing of the screen
        // lies half under its edge.
        height: statusWidget.height
        interactive: false
        modal: false
        visible: statusModel.showStatusDrawer
        onClosed: {
            if (statusModel.showStatusDrawer)
                statusModel.showStatusDrawer = false
        }
        // The panel lies over the screen's own background, so that only
        // that shows through it, not what the screen shows.
        background: Item {
            clip: true
            Rectangle {
                anchors.fill: parent
                color: statusWidget.backgroundColor
            }
            Item {
                // Where the screen's pictures are, as the drawer slides.
                y: (1 - detailsDrawer.position) * detailsDrawer.height
                width: statusWidget.width
                height: statusWidget.height
                Image {
                    anchors.fill: parent
                    source: "qrc:images/background_bright.svg"
                    sourceSize: Qt.size(statusWidget.width, statusWidget.height)
                    fillMode: Image.PreserveAspectFit
                }
                Image {
                    anchors.fill: parent
                    source: "qrc:images/background.svg"
                    sourceSize: Qt.size(statusWidget.width, statusWidget.height)
                    fillMode: Image.PreserveAspectFit
                    opacity: backgroundPulse.opacity
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "#181b36"
                opacity: 0.9
            }
        }

        ColumnLayout {
            id: drawerContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            spacing: 0

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                Text {
                    id: closeIcon
                    objectName: "closeDrawerStatusScreen"
                    text: "&#xf077;"
                    textFormat: Text.RichText
                    font.family: "FontAwesome"
                    font.pointSize: 15
                    color: activeFocus ? "skyblue" : "white"
                    activeFocusOnTab: true
                    Keys.onReturnPressed: statusModel.showStatusDrawer = false
                    Keys.onSpacePressed: statusModel.showStatusDrawer = false
                    MouseArea {
                        objectName: "closeDrawerStatusScreenArea"
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: statusModel.showStatusDrawer = false
                    }
                }
                Text {
                    objectName: "closeDrawerStatusScreenText"
                    text: "Close"
                    font.pointSize: 11
                    color: closeIcon.activeFocus ? "skyblue" : "white"
                    MouseArea {
                        objectName: "closeDrawerStatusScreenTextArea"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: statusModel.showStatusDrawer = false
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.leftMargin: statusWidget.layoutInfoIndent
                spacing: 4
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
                        color: statusWidget.colorLabels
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
                        color: statusWidget.colorLabels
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
                        color: statusWidget.colorLabels
                        font.pointSize: 10
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.leftMargin: statusWidget.layoutLeftMargin
                Layout.rightMargin: statusWidget.layoutRightMargin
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
                        objectName: "pinServerIP"
                        anchors.fill: pinPicture
                        anchors.margins: -4
                        visible: pinPicture.visible
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: statusModel.on_pinServerIP_clicked()
                        ToolTip.visible: containsMouse && statusModel.toolTipPinServerIp !== ""
                        ToolTip.text: statusModel.toolTipPinServerIp
                        ToolTip.delay: statusWidget.tooltipDelay
                        ToolTip.timeout: statusWidget.tooltipTimeout
                    }
                }
                DetailRow {
                    objectName: "dnsInfoRow"
                    labelText: "DNS"
                    labelObjectName: "dnsInfoLabel"
                    valueText: statusModel.dnsName
                    valueObjectName: "dnsName"
                }
            }
        }
    }
}
