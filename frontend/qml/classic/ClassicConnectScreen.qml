import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 1, classic theme: the current server site, the settings of the
// chosen tunnel type and the Connect button.
Item {
    id: connectWidget
    objectName: "connectWidget"

    readonly property var connectModel: qmlMainModel.connectModel
    readonly property color backgroundColor: "#22262f"
    readonly property color colorBoxShader: "#0AFFFFFF"
    readonly property int layoutComboBoxWidth: 200
    readonly property int layoutRowHeight: 25
    readonly property int layoutShadowHeight: 35
    readonly property int layoutNotifcationRowHeight: 30
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutSectionSpacing: 20
    readonly property int layoutSectionSpacingSmall: 5
    readonly property int tooltipDelay: 1500
    readonly property int tooltipTimeout: 3000
    readonly property int iconSizeWidth: 20
    readonly property int iconSizeHeight: 20
    readonly property color colorRectangle: "#15181D"
    readonly property color colorPressedRectangle: "#49505c"

    // The pin picture follows the model until the first click, then only
    // clicks change it.
    property bool pinClicked: false
    property bool pinLocal: false
    readonly property bool pinOn: pinClicked ? pinLocal : connectModel.checkPinServerIp

    onVisibleChanged: {
        if (visible && qmlMainModel.isAccessibility)
            statusText.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: connectWidget.backgroundColor
    }

    // A white box of the settings rows; enabled with two entries or more.
    component ClassicBox: ComboBox {
        id: box
        property bool alwaysEnabled: false
        // The model hears of the entry the user picks (`chosen`, then
        // `picked`) and of the one it chose itself once the box shows it;
        // never of the entries the box passes while its list is refilled.
        signal chosen(int index)
        signal picked(int index)
        function show(index, tell) {
            currentIndex = index
            if (tell && currentIndex >= 0 && currentIndex < count)
                chosen(currentIndex)
        }
        onActivated: (index) => { chosen(index); picked(index) }
        Layout.preferredWidth: connectWidget.layoutComboBoxWidth
        Layout.preferredHeight: connectWidget.layoutRowHeight
        enabled: alwaysEnabled || count > 1
        font.pointSize: 10
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            color: box.pressed ? "#d0d0d0" : "white"
            radius: 2
            border.width: box.activeFocus ? 2 : 0
            border.color: "#3d8ee8"
        }
        contentItem: Text {
            leftPadding: 6
            rightPadding: box.indicator.width + 4
            text: box.displayText
            color: box.count > 1 ? "black" : "grey"
            font: box.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        popup.focus: qmlMainModel.isAccessibility
        popup.onClosed: box.forceActiveFocus()
    }

    // A settings row: a shaded band with a label at the left.
    component SettingsRow: Rectangle {
        property alias label: rowLabel.text
        default property alias content: rowContent.data
        Layout.fillWidth: true
        Layout.preferredHeight: connectWidget.layoutShadowHeight
        color: connectWidget.colorBoxShader
        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pointSize: 10
        }
        RowLayout {
            id: rowContent
            anchors.left: rowLabel.text === "" ? parent.left : undefined
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
        }
    }

    // A stealth option: check box with its picture, enabled while available.
    component StealthCheck: CheckBox {
        id: check
        property bool available: true
        padding: 0
        spacing: 6
        font.pointSize: 10
        hoverEnabled: true
        opacity: enabled ? 1 : 0.3
        ToolTip.delay: connectWidget.tooltipDelay
        ToolTip.timeout: connectWidget.tooltipTimeout
        ToolTip.visible: hovered
        indicator: Rectangle {
            implicitWidth: 16
            implicitHeight: 16
            x: check.leftPadding
            y: (check.height - height) / 2
            radius: 4
            color: check.available ? connectWidget.colorBoxShader : "grey"
            border.width: check.activeFocus ? 2 : 0
            border.color: check.palette.highlight
            Image {
                anchors.fill: parent
                source: check.checked ? "qrc:images/qml-check-square.png" : "qrc:images/qml-square.png"
                sourceSize: Qt.size(32, 32)
                smooth: true
            }
        }
        contentItem: Text {
            leftPadding: check.indicator.width + check.spacing
            text: check.text
            color: check.available ? "white" : "grey"
            font: check.font
            verticalAlignment: Text.AlignVCenter
        }
    }

    // Orange rows of the service's rich text; links open in the browser.
    component BannerRow: Rectangle {
        property alias text: bannerText.text
        property bool closable: false
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(connectWidget.layoutNotifcationRowHeight, bannerText.implicitHeight + 6)
        color: "#FFA500"
        signal closeClicked()
        Text {
            id: bannerText
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: closable ? 30 : 8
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
        Rectangle {
            objectName: "advertisementClose"
            visible: closable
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
                font.pointSize: 7
                font.bold: true
            }
            MouseArea {
                objectName: "advertisementCloseArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: parent.parent.closeClicked()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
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
            ToolTip.delay: connectWidget.tooltipDelay
            ToolTip.timeout: connectWidget.tooltipTimeout
        }

        // The current server site.
        RowLayout {
            objectName: "serverRow"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: connectWidget.layoutLeftMargin
            Layout.rightMargin: connectWidget.layoutRightMargin
            enabled: connectModel.serverSiteEnable
            spacing: 10

            Image {
                objectName: "flag"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 24
                source: connectModel.countryFlag === "" ? "" : "qrc" + connectModel.countryFlag
                // Loaded at the size drawn, in the screen's pixels.
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectFit
                smooth: true
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: connectModel.on_selectServerSite_clicked()
                }
            }
            // The names' height comes from the texts' own heights, never from
            // a positioner whose children wait for the width this row gives:
            // the row centres the block on the flag from its first arrangement.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: countryText.implicitHeight + cityText.implicitHeight
                Text {
                    id: countryText
                    objectName: "countryName"
                    width: parent.width
                    text: connectModel.countryName
                    color: "white"
                    font.family: "Sans Serif"
                    font.pointSize: 11
                    elide: Text.ElideRight
                }
                Text {
                    id: cityText
                    objectName: "cityName"
                    anchors.top: countryText.bottom
                    width: parent.width
                    text: connectModel.cityName
                    color: "#6b6f72"
                    font.family: "Sans Serif"
                    font.pointSize: 10
                    elide: Text.ElideRight
                }
                MouseArea {
                    objectName: "serverNamesArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: connectModel.on_selectServerSite_clicked()
                }
            }
            Column {
                Layout.alignment: Qt.AlignRight
                spacing: 4
                Text {
                    id: statusText
                    objectName: "status"
                    anchors.right: parent.right
                    text: "Disconnected <font face=\"FontAwesome\">&#xf111;</font>"
                    textFormat: Text.RichText
                    color: "#6e7275"
                    font.bold: true
                    font.pointSize: 10
                    activeFocusOnTab: qmlMainModel.isAccessibility
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Disconnected, now on main screen"
                }
                Button {
                    id: selectServerButton
                    objectName: "selectServer"
                    text: "Select Server..."
                    font.pointSize: 10
                    enabled: connectModel.serverSiteEnable
                    topPadding: 2
                    bottomPadding: 2
                    onClicked: connectModel.on_selectServerSite_clicked()
                }
            }
        }
        // Indicators.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: connectWidget.layoutLeftMargin
            Layout.topMargin: 6
            spacing: 2
            Row {
                spacing: 6
                visible: connectModel.enableStealthIcon
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/ic_stealth.png"; sourceSize: Qt.size(48, 48) }
                Text { objectName: "stealthLabel"; text: "Stealth Connection"; color: "#575A61"; font.pointSize: 10; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 6
                visible: connectModel.enableSSLInfo
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/ssl_info.svg"; sourceSize: Qt.size(40, 40) }
                Text { objectName: "sslLabel"; text: "SSL Connection"; color: "#575A61"; font.pointSize: 10; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 6
                visible: connectModel.enableObsTCPInfo
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/obfuscated_icon.svg"; sourceSize: Qt.size(40, 40) }
                Text { objectName: "obsTcpLabel"; text: "ObsTCP Connection"; color: "#575A61"; font.pointSize: 10; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        // The settings of the tunnel type, then the auto-connect row, which
        // always shows. Where the banners leave too little room the
        // settings scroll, in whole rows.
        Item {
            id: settingsSpace
            readonly property int rowPitch: connectWidget.layoutShadowHeight + settingsRows.spacing
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            Layout.leftMargin: connectWidget.layoutLeftMargin
            Layout.rightMargin: connectWidget.layoutRightMargin
            Layout.minimumHeight: rowPitch + autoConnectRow.height
            Layout.preferredHeight: settingsRows.implicitHeight + settingsRows.spacing + autoConnectRow.height

            Flickable {
                id: settingsArea
                objectName: "settingsArea"
                // Past rounding, the rows need more room than they have.
                readonly property bool scrolls: contentHeight > height + 1
                width: parent.width
                height: Math.min(contentHeight,
                                 Math.max(1, Math.floor((settingsSpace.height - autoConnectRow.height + 0.5) / settingsSpace.rowPitch))
                                 * settingsSpace.rowPitch - settingsRows.spacing)
                clip: true
                contentWidth: width
                contentHeight: settingsRows.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    id: settingsScrollBar
                    policy: settingsArea.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                ColumnLayout {
                    id: settingsRows
                    // Beside the scroll bar, not under it.
                    width: settingsArea.width - (settingsArea.scrolls ? settingsScrollBar.width : 0)
                    spacing: 4

                    SettingsRow {
                        objectName: "tunnelTypeRow"
                        label: "Tunnel Type"
                        ClassicBox {
                            id: tunnelBox
                            objectName: "tunnelTypeSelect"
                            model: connectModel.tunnelTypeList
                            textRole: "text"
                            displayText: count > 0 ? currentText : "TunnelType"
                            function sync(tell) { show(count > 0 ? connectModel.setIndexTunnelType : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onSetIndexTunnelTypeChanged() { tunnelBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_tunnelTypeSelect_currentIndexChanged(model[index])
                            onPicked: (index) => connectModel.on_tunnelTypeSelect_activated(model[index])
                        }
                    }
                    SettingsRow {
                        objectName: "protocolRow"
                        label: "Protocol"
                        visible: connectModel.enableOpenVpnConfigWidget
                        ClassicBox {
                            id: protocolBox
                            objectName: "protocolSelect"
                            model: connectModel.openVpnProtocolList
                            textRole: "text"
                            function sync(tell) { show(count > 0 ? connectModel.setProtocolOpenVpnAt : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onSetProtocolOpenVpnAtChanged() { protocolBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_protocolSelect_openVpn243_currentIndexChange(model[index])
                            onPicked: connectModel.on_protocolSelect_openVpn243_activated()
                        }
                    }
                    SettingsRow {
                        objectName: "openConnectProtocolRow"
                        label: "Protocol"
                        visible: connectModel.enableOpenConnectConfigWidget
                        ClassicBox {
                            id: openConnectBox
                            objectName: "openConnectProtocolSelect"
                            model: connectModel.openConnectProtocolList
                            textRole: "text"
                            function sync(tell) { show(count > 0 ? connectModel.setIndexOpenConnectAt : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onSetIndexOpenConnectAtChanged() { openConnectBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_openConnectProtocolSelect_currentIndexChange(model[index])
                            onPicked: (index) => connectModel.on_openConnectProtocolSelect_activated(model[index])
                        }
                    }
                    SettingsRow {
                        objectName: "portRow"
                        label: "Port / Auth"
                        visible: connectModel.enableOpenVpnConfigWidget
                        ClassicBox {
                            id: portBox
                            objectName: "portSelect"
                            model: connectModel.openVpnPortList
                            textRole: "text"
                            function sync(tell) {
                                for (var i = 0; i < count; ++i) {
                                    if (model[i].text === connectModel.setPortOpenVpnAt) {
                                        show(i, tell)
                                        return
                                    }
                                }
                            }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onSetPortOpenVpnAtChanged() { portBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_portSelect_openVpn243_currentIndexChanged(index, model[index])
                            onPicked: connectModel.on_portSelect_openVpn243_activated()
                        }
                    }
                    SettingsRow {
                        objectName: "cipherRow"
                        label: "Cipher"
                        visible: connectModel.enableOpenVpnConfigWidget
                        ClassicBox {
                            id: cipherBox
                            objectName: "cipherSelect"
                            model: connectModel.cipherOpenVpnList
                            function sync(tell) {
                                var i = connectModel.cipherOpenVpnList.indexOf(connectModel.cipherTextOpenVpn)
                                if (i >= 0)
                                    show(i, tell)
                            }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onCipherTextOpenVpnChanged() { cipherBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_cipherSelect_openVpn243_currentIndexChanged(model[index])
                            onPicked: (index) => connectModel.on_cipherSelect_openVpn243_activated(model[index])
                        }
                    }
                    SettingsRow {
                        objectName: "stunnelRow"
                        visible: connectModel.enableOpenVpnConfigWidget
                        StealthCheck {
                            id: stunnelCheck
                            objectName: "stunnelCheck"
                            Layout.fillWidth: true
                            text: "Enable SSL Tunnel"
                            enabled: connectModel.enableSTunnel
                            available: connectModel.enableSTunnel
                            checked: connectModel.checkSTunnel
                            onClicked: connectModel.checkSTunnel = checked
                            ToolTip.text: checked ? "STunnel enabled" : "STunnel disabled"
                        }
                    }
                    SettingsRow {
                        objectName: "shadowsocksRow"
                        visible: connectModel.enableOpenVpnConfigWidget
                        StealthCheck {
                            id: shadowsocksCheck
                            objectName: "shadowsocksCheck"
                            Layout.fillWidth: true
                            text: "Enable Stealth"
                            enabled: connectModel.enableShadowsocks
                            available: connectModel.enableShadowsocks
                            checked: connectModel.checkShadowsocks
                            onClicked: connectModel.checkShadowsocks = checked
                            ToolTip.text: !enabled ? "ShadowSocks not available with this configuration"
                                                   : checked ? "ShadowSocks enabled" : "ShadowSocks disabled"
                        }
                        Text {
                            objectName: "shadowSocksPortLabel"
                            visible: connectModel.enableShadowsocks
                            opacity: shadowsocksCheck.checked ? 1 : 0.3
                            text: "Stealth Port"
                            color: "white"
                            font.pointSize: 10
                        }
                        ClassicBox {
                            id: shadowSocksPortBox
                            objectName: "shadowSocksPort"
                            // A third of the other boxes, or what its port number needs.
                            Layout.preferredWidth: Math.max(connectWidget.layoutComboBoxWidth / 3,
                                                            implicitContentWidth + leftPadding + rightPadding)
                            visible: connectModel.enableShadowsocks
                            enabled: shadowsocksCheck.checked && count > 1
                            model: connectModel.shadowSocksPorts
                            function sync(tell) { show(count > 0 ? connectModel.shadowSocksIndex : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onShadowSocksPortChanged() { shadowSocksPortBox.sync(true) }
                            }
                            onChosen: (index) => connectModel.on_shadowSocksPort_currentIndexChanged(index)
                        }
                    }
                    SettingsRow {
                        objectName: "wsstunnelRow"
                        visible: connectModel.enableOpenVpnConfigWidget
                        StealthCheck {
                            id: wsstunnelCheck
                            objectName: "wsstunnelCheck"
                            Layout.fillWidth: true
                            text: "Enable Wss Tunnel"
                            enabled: connectModel.enableWsstunnel
                            available: connectModel.enableWsstunnel
                            checked: connectModel.checkWsstunnel
                            onClicked: connectModel.checkWsstunnel = checked
                            ToolTip.text: checked ? "WssTunnel enabled" : "WssTunnel disabled"
                        }
                        Text {
                            objectName: "wsstunnelPortLabel"
                            visible: connectModel.enableWsstunnel
                            opacity: wsstunnelCheck.checked ? 1 : 0.3
                            text: "Port"
                            color: "white"
                            font.pointSize: 10
                        }
                        ClassicBox {
                            id: wsstunnelPortBox
                            objectName: "wsstunnelPort"
                            // A third of the other boxes, or what its port number needs.
                            Layout.preferredWidth: Math.max(connectWidget.layoutComboBoxWidth / 3,
                                                            implicitContentWidth + leftPadding + rightPadding)
                            visible: connectModel.enableWsstunnel
                            alwaysEnabled: true
                            model: connectModel.wsstunnelPortList
                            textRole: "port"
                            function sync(tell) { show(count > 0 ? connectModel.indexWsstunnelPort : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onIndexWsstunnelPortChanged() { wsstunnelPortBox.sync(true) }
                            }
                            onChosen: (index) => {
                                if (index !== connectModel.indexWsstunnelPort)
                                    connectModel.setIndexWsstunnelPort(index)
                            }
                            onPicked: connectModel.on_wsstunnelPortSelect_activated()
                        }
                    }
                    SettingsRow {
                        objectName: "wireguardPortRow"
                        label: "Port"
                        visible: connectModel.enableWireGuardConfigWidget
                        ClassicBox {
                            id: wireguardPortBox
                            objectName: "wireguardPort"
                            model: connectModel.wireguardPortList
                            textRole: "port"
                            function sync(tell) { show(count > 0 ? connectModel.indexWireGuardPort : -1, tell) }
                            Component.onCompleted: sync(true)
                            onCountChanged: sync(false)
                            Connections {
                                target: connectModel
                                function onIndexWireGuardPortChanged() { wireguardPortBox.sync(true) }
                            }
                            onChosen: (index) => {
                                if (index !== connectModel.indexWireGuardPort)
                                    connectModel.setIndexWireGuardPort(index)
                            }
                            onPicked: connectModel.on_wireguardPortSelect_activated()
                        }
                    }
                    SettingsRow {
                        objectName: "dedicatedIpRow"
                        label: "Dedicated IP"
                        visible: connectModel.enableDedicatedIp
                        Text {
                            objectName: "dedicatedIp"
                            text: connectModel.textDedicatedIp
                            color: "white"
                            font.pointSize: 10
                        }
                    }
                    SettingsRow {
                        objectName: "pinnedIpRow"
                        label: "Pinned IP"
                        visible: connectModel.enablePinServerIp
                        Text {
                            objectName: "remoteIpForget"
                            text: "X"
                            color: "white"
                            font.bold: true
                            font.pointSize: 10
                            MouseArea {
                                id: forgetArea
                                objectName: "remoteIpForgetArea"
                                anchors.fill: parent
                                anchors.margins: -4
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: connectModel.on_remoteIpForget_clicked()
                            }
                            ToolTip.visible: forgetArea.containsMouse
                            ToolTip.text: "Forget pinned IP address."
                            ToolTip.delay: connectWidget.tooltipDelay
                            ToolTip.timeout: connectWidget.tooltipTimeout
                        }
                        Text {
                            objectName: "remoteIp"
                            text: connectModel.textRemoteIp
                            color: "white"
                            font.pointSize: 10
                            font.strikeout: connectModel.lineThroughPinIp
                            MouseArea {
                                id: remoteIpArea
                                anchors.fill: parent
                                hoverEnabled: true
                            }
                            ToolTip.visible: remoteIpArea.containsMouse
                            ToolTip.text: connectWidget.pinOn
                                          ? "Pinned IP is turned on.\nYour public IP address will be " + connectModel.textRemoteIp + "."
                                          : "Pinned IP is turned off.\nYour public IP address will be random."
                            ToolTip.delay: connectWidget.tooltipDelay
                            ToolTip.timeout: connectWidget.tooltipTimeout
                        }
                        Image {
                            objectName: "pin"
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            source: connectModel.checkPinServerIp ? "qrc:images/halvoren-pushpin.png"
                                                                  : "qrc:images/halvoren-pushpin-disabled.png"
                            sourceSize: Qt.size(40, 40)
                            MouseArea {
                                id: pinArea
                                objectName: "pinArea"
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    connectWidget.pinLocal = !connectWidget.pinOn
                                    connectWidget.pinClicked = true
                                    connectModel.checkPinServerIp = connectWidget.pinLocal
                                    connectModel.on_pinServerIp_clicked()
                                }
                            }
                            ToolTip.visible: pinArea.containsMouse
                            ToolTip.text: connectWidget.pinOn ? "Disable pinned IP address." : "Enable pinned IP address."
                            ToolTip.delay: connectWidget.tooltipDelay
                            ToolTip.timeout: connectWidget.tooltipTimeout
                        }
                    }
                }
            }
            SettingsRow {
                id: autoConnectRow
                objectName: "autoConnectRow"
                anchors.top: settingsArea.bottom
                anchors.topMargin: settingsRows.spacing
                width: parent.width
                height: connectWidget.layoutShadowHeight
                StealthCheck {
                    id: autoConnectCheck
                    objectName: "autoConnect"
                    Layout.fillWidth: true
                    text: "Auto connect at Halvoren launch"
                    checked: connectModel.enableAutoConnect
                    KeyNavigation.tab: settingsLink
                    onClicked: {
                        connectModel.enableAutoConnect = checked
                        connectModel.on_autoConnectOnStartUp_clicked()
                    }
                    ToolTip.visible: false
                }
            }
        }

        // Favourite and more settings.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: connectWidget.layoutLeftMargin
            Layout.rightMargin: connectWidget.layoutRightMargin
            Image {
                objectName: "favorite"
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                source: connectModel.favorite ? "qrc:images/activeHeart.svg" : "qrc:images/inActiveHeart.svg"
                sourceSize: Qt.size(44, 44)
                MouseArea {
                    objectName: "favoriteArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: connectModel.favorite = !connectModel.favorite
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                id: settingsLink
                objectName: "settingsLink"
                text: "More Settings ..."
                color: activeFocus ? "skyblue" : "white"
                font.underline: true
                font.pointSize: 10
                activeFocusOnTab: true
                KeyNavigation.tab: connectButton
                Keys.onReturnPressed: connectModel.on_settings_linkActivated()
                Keys.onSpacePressed: connectModel.on_settings_linkActivated()
                Accessible.role: Accessible.Link
                Accessible.name: "More Settings"
                Accessible.description: qmlMainModel.isAccessibility
                                        ? "Open's Settings Page"
                                        : "Please enable accessibility for better support, press here to go to settings and please enable accessibility under General"
                MouseArea {
                    objectName: "settingsLinkArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: connectModel.on_settings_linkActivated()
                }
            }
        }

        // Connect.
        Rectangle {
            id: connectButton
            objectName: "connectButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: connectWidget.width * 0.7
            Layout.preferredHeight: connectContent.implicitHeight * 1.8
            radius: 8
            enabled: connectModel.connectEnable
            color: connectArea.pressed ? connectWidget.colorPressedRectangle
                                       : activeFocus ? "#6e7275" : connectWidget.colorRectangle
            activeFocusOnTab: true
            KeyNavigation.tab: autoConnectCheck
            Keys.onReturnPressed: connectModel.on_connect_clicked()
            Keys.onEnterPressed: connectModel.on_connect_clicked()
            Keys.onSpacePressed: connectModel.on_connect_clicked()
            Accessible.role: Accessible.Button
            Accessible.name: "Connect"
            Accessible.onPressAction: connectModel.on_connect_clicked()
            Row {
                id: connectContent
                anchors.centerIn: parent
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "&#xf00c;"
                    textFormat: Text.RichText
                    font.family: "FontAwesome"
                    font.pointSize: 14
                    font.bold: true
                    color: connectModel.connectEnable ? "green" : "grey"
                }
                Text {
                    objectName: "connectText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Connect"
                    color: "white"
                    font.bold: true
                    font.pointSize: Qt.platform.os === "osx" ? 14 : 12
                }
            }
            MouseArea {
                id: connectArea
                objectName: "connectArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: connectModel.on_connect_clicked()
            }
        }

        Text {
            objectName: "signUpLabel"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: qmlMainModel.newAccountLink
            textFormat: Text.RichText
            color: "white"
            font.pointSize: 10
            onLinkActivated: function(link) { ServiceLink.open(link) }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        BannerRow {
            objectName: "advertisementRow"
            visible: qmlMainModel.advertisementVisible
            text: qmlMainModel.advertisementText
            closable: true
            onCloseClicked: qmlMainModel.hideAdvertisement()
        }
        BannerRow {
            objectName: "dueDateRow"
            visible: qmlMainModel.nextDueDateWarningVisible
            text: qmlMainModel.nextDueDateWarningText
        }
        BannerRow {
            objectName: "updateRow"
            visible: qmlMainModel.updateAvailable
            text: qmlMainModel.updateText
        }
    }

    // The result of a failed configuration download.
    Dialog {
        id: loginStatusDialog
        objectName: "loginStatusDialog"
        modal: true
        closePolicy: Popup.NoAutoClose
        width: 300
        height: 120
        x: (connectWidget.width - width) / 2
        y: (connectWidget.height - height) / 2
        // Opens with each failed download; only its button closes it.
        Connections {
            target: connectModel
            function onLoginStatusHasErrorChanged() {
                if (connectModel.loginStatusHasError)
                    loginStatusDialog.open()
                else
                    loginStatusDialog.close()
            }
        }
        Component.onCompleted: {
            if (connectModel.loginStatusHasError)
                open()
        }
        background: Rectangle { color: "#404859"; radius: 4 }
        contentItem: Item {
            Text {
                objectName: "loginStatusText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: dismissLoginStatus.top
                text: connectModel.loginStatusError
                color: "white"
                font.pixelSize: 13
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Rectangle {
                id: dismissLoginStatus
                objectName: "loginStatusButton"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: 60
                height: 25
                radius: 4
                color: activeFocus ? "#6e7275" : "#15223d"
                activeFocusOnTab: true
                Keys.onReturnPressed: loginStatusDialog.close()
                Keys.onSpacePressed: loginStatusDialog.close()
                Text {
                    anchors.centerIn: parent
                    text: "Dismiss"
                    color: "white"
                    font.pointSize: 10
                }
                MouseArea {
                    objectName: "loginStatusButtonArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loginStatusDialog.close()
                }
            }
        }
    }
}
