import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 1, modern theme: the circular Connect button and the current
// server site; the settings of the tunnel type sit in a drawer that slides
// in from the top.
Item {
    id: connectWidget
    objectName: "connectWidget"
    focus: true

    readonly property var connectModel: qmlMainModel.connectModel
    readonly property color backgroundColor: "#0c0e27"
    readonly property color colorBoxShader: "#272c4a"
    readonly property int layoutComboBoxWidth: 220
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
    readonly property color colorLabels: "#9ba1b0"
    readonly property color hoverColor: "#03a1fc"

    // The pin picture follows the model until the first click, then only
    // clicks change it.
    property bool pinClicked: false
    property bool pinLocal: false
    readonly property bool pinOn: pinClicked ? pinLocal : connectModel.checkPinServerIp

    Accessible.name: "Main"

    Rectangle {
        anchors.fill: parent
        color: connectWidget.backgroundColor
    }
    // Backdrops take their size from the screen, which has it from the moment
    // it is created: each picture is decoded once, at that size, and every
    // screen and panel showing it shares the one copy.
    Image {
        anchors.fill: parent
        source: "qrc:images/background.svg"
        sourceSize: Qt.size(connectWidget.width, connectWidget.height)
        fillMode: Image.PreserveAspectFit
    }

    // A translucent box of the settings rows; enabled with two entries or
    // more. Wide enough for the longest cipher name the sites offer; the
    // port-number boxes of the stealth rows take a third of it.
    component ScreenBox: ComboBox {
        id: box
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
        enabled: count > 1
        font.pointSize: 11
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.15)
            border.width: box.activeFocus ? 1 : 0
            border.color: qmlMainModel.halvGreenColor
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: box.indicator.width + 6
            text: box.displayText
            color: box.pressed || !box.enabled ? "grey" : "white"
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
                // As wide as the list, never wider: the list clips its entries.
                width: ListView.view ? ListView.view.width : box.popup.availableWidth
                height: 25
                // The text takes the entry's full height.
                topPadding: 0
                bottomPadding: 0
                background: Rectangle {
                    radius: 10
                    color: entry.hovered ? connectWidget.hoverColor : "#272c4a"
                    border.width: 1
                    border.color: entry.text === box.displayText ? qmlMainModel.halvGreenColor : "#272c4a"
                }
                text: box.textRole === "" ? modelData : modelData[box.textRole]
                contentItem: Text {
                    text: entry.text
                    color: "white"
                    font.pointSize: 11
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        popup: Popup {
            // The list is as wide as the box; the popup's padding lies
            // around it.
            x: -leftPadding
            y: box.height + 2
            width: box.width + leftPadding + rightPadding
            implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 200)
            padding: 2
            background: Rectangle { radius: 10; color: "#272c4a" }
            contentItem: ListView {
                clip: true
                spacing: 2
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
        }
    }

    // A settings row: a rounded band with a label at the left.
    component SettingsRow: Rectangle {
        property alias label: rowLabel.text
        default property alias content: rowContent.data
        Layout.fillWidth: true
        Layout.preferredHeight: connectWidget.layoutShadowHeight
        radius: 15
        color: connectWidget.colorBoxShader
        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            font.pointSize: 12
        }
        RowLayout {
            id: rowContent
            anchors.left: rowLabel.text === "" ? parent.left : undefined
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 8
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
        font.pointSize: 11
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
            border.width: check.activeFocus ? 1 : 0
            border.color: qmlMainModel.halvGreenColor
            Image {
                anchors.fill: parent
                source: check.checked ? "qrc:images/qml-check-square.svg" : "qrc:images/qml-square.svg"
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

    // A Font Awesome glyph that acts as a button.
    component GlyphButton: Text {
        id: glyph
        signal activated()
        textFormat: Text.RichText
        font.family: "FontAwesome"
        font.pointSize: 15
        color: activeFocus ? "skyblue" : "white"
        activeFocusOnTab: true
        Keys.onReturnPressed: activated()
        Keys.onSpacePressed: activated()
        Accessible.role: Accessible.Button
        Accessible.onPressAction: activated()
        MouseArea {
            objectName: glyph.objectName + "Area"
            anchors.fill: parent
            anchors.margins: -6
            cursorShape: Qt.PointingHandCursor
            onClicked: glyph.activated()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: connectWidget.layoutLeftMargin
            Layout.rightMargin: connectWidget.layoutRightMargin
            GlyphButton {
                id: burger
                objectName: "openDrawer"
                text: "&#xf0c9;"
                KeyNavigation.tab: gear
                Accessible.name: "Settings of the connection"
                onActivated: connectModel.showConnectDrawer = true
            }
            Item { Layout.fillWidth: true }
            GlyphButton {
                id: gear
                objectName: "settingsGear"
                text: "&#xf013;"
                focus: true
                KeyNavigation.tab: burger
                Accessible.name: "Settings"
                Accessible.description: "This window does not support accessibility. Press Enter or Space here to open the settings and turn accessibility on under the General tab."
                onActivated: connectModel.on_settings_linkActivated()
            }
        }

        Item {
            Layout.topMargin: 6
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
            ToolTip.delay: connectWidget.tooltipDelay
            ToolTip.timeout: connectWidget.tooltipTimeout
        }

        // The free area with the Connect button in its middle.
        Item {
            id: buttonSpace
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 90

            Item {
                id: connectButton
                objectName: "connectButton"
                // 200 x 200 in the middle, smaller when the rows below leave less room.
                width: Math.max(80, Math.min(200, buttonSpace.height - 10))
                height: width
                anchors.centerIn: parent

                Image {
                    id: connectBackground
                    objectName: "connectBackground"
                    anchors.fill: parent
                    source: "qrc:images/connect_btn_background.svg"
                    // The button's largest size; Qt adds the display's pixel ratio.
                    sourceSize: Qt.size(200, 200)
                    NumberAnimation on scale {
                        id: grow
                        running: false
                        from: 1.0; to: 1.06; duration: 1500; easing.type: Easing.OutQuad
                    }
                    NumberAnimation on scale {
                        id: shrink
                        running: false
                        from: 1.06; to: 1.0; duration: 1500; easing.type: Easing.OutQuad
                    }
                }
                Image {
                    id: connectPicture
                    objectName: "connectPicture"
                    anchors.fill: parent
                    sourceSize: Qt.size(200, 200)
                    source: connectArea.pressed ? "qrc:images/connect_pressed_btn.svg" : "qrc:images/connect_btn.svg"
                }
                MouseArea {
                    id: connectArea
                    objectName: "connectArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    property bool overDisc: false
                    function inside(x, y) {
                        var radius = connectPicture.width / 2
                        var dx = x - width / 2
                        var dy = y - height / 2
                        return dx * dx + dy * dy < radius * radius
                    }
                    cursorShape: overDisc ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onEntered: { shrink.stop(); grow.restart() }
                    onExited: { overDisc = false; grow.stop(); shrink.restart() }
                    onPositionChanged: function(mouse) { overDisc = inside(mouse.x, mouse.y) }
                    onPressed: function(mouse) { mouse.accepted = connectModel.connectEnable && inside(mouse.x, mouse.y) }
                    onClicked: connectModel.on_connect_clicked()
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Connect"
            }
        }

        // The server box.
        Rectangle {
            id: serverBox
            objectName: "serverBox"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: connectWidget.width * 0.98
            Layout.preferredHeight: 50
            radius: 20
            color: serverBoxArea.pressed ? "#454775" : connectWidget.colorBoxShader
            enabled: connectModel.serverSiteEnable
            MouseArea {
                id: serverBoxArea
                objectName: "serverBoxArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: connectModel.on_selectServerSite_clicked()
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                enabled: !connectModel.serverListEmpty
                Image {
                    Layout.preferredWidth: 15
                    Layout.preferredHeight: 15
                    source: "qrc:images/ic_changeServer.svg"
                    sourceSize: Qt.size(30, 30)
                }
                Image {
                    objectName: "flag"
                    Layout.preferredWidth: 35
                    Layout.preferredHeight: 35
                    source: connectModel.countryFlagSvg === "" ? "" : "qrc" + connectModel.countryFlagSvg
                    sourceSize: Qt.size(70, 70)
                    fillMode: Image.PreserveAspectFit
                }
                // The names' height comes from their own heights, never from
                // positioners whose children wait for the width this row gives.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(countryText.implicitHeight, favoriteHeart.height)
                                            + cityText.implicitHeight
                    Row {
                        id: countryLine
                        spacing: 4
                        Text {
                            id: countryText
                            objectName: "countryName"
                            text: connectModel.countryName
                            color: "white"
                            font.pointSize: 12
                            width: Math.min(implicitWidth, serverBox.width - 220)
                            elide: Text.ElideRight
                        }
                        Image {
                            id: favoriteHeart
                            objectName: "favorite"
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            source: connectModel.favorite ? "qrc:images/activeHeart.svg" : "qrc:images/inActiveHeart.svg"
                            sourceSize: Qt.size(32, 32)
                            MouseArea {
                                objectName: "favoriteArea"
                                anchors.fill: parent
                                anchors.margins: -4
                                cursorShape: Qt.PointingHandCursor
                                onClicked: connectModel.favorite = !connectModel.favorite
                            }
                        }
                    }
                    Text {
                        id: cityText
                        objectName: "cityName"
                        anchors.top: countryLine.bottom
                        text: connectModel.cityName
                        color: "#6b6f72"
                        font.pointSize: 10
                        width: parent.width
                        elide: Text.ElideRight
                    }
                }
                Text {
                    objectName: "status"
                    text: "Disconnected <font face=\"FontAwesome\">&#xf111;</font>"
                    textFormat: Text.RichText
                    color: "#ff5c00"
                    font.pointSize: 10
                }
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

    // The settings of the tunnel type, over the full width from the top.
    Drawer {
        id: connectDrawer
        objectName: "connectDrawer"
        edge: Qt.TopEdge
        width: connectWidget.width
        // Down to the bottom of the screen, so that nothing of the screen
        // lies half under its edge.
        height: connectWidget.height
        interactive: false
        dim: false
        // The panel lies over the screen's own background, so that only
        // that shows through it, not what the screen shows.
        background: Item {
            clip: true
            Rectangle {
                anchors.fill: parent
                color: connectWidget.backgroundColor
            }
            Item {
                // Where the screen's picture is, as the drawer slides.
                y: (1 - connectDrawer.position) * connectDrawer.height
                width: connectWidget.width
                height: connectWidget.height
                Image {
                    anchors.fill: parent
                    source: "qrc:images/background.svg"
                    sourceSize: Qt.size(connectWidget.width, connectWidget.height)
                    fillMode: Image.PreserveAspectFit
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "#181b36"
                opacity: 0.9
            }
        }
        // Open only while the model says so and the screen is shown.
        readonly property bool wanted: connectModel.showConnectDrawer && connectWidget.visible
        onWantedChanged: wanted ? open() : close()
        Component.onCompleted: if (wanted) open()
        onClosed: {
            if (connectModel.showConnectDrawer && connectWidget.visible)
                connectModel.showConnectDrawer = false
        }

        ColumnLayout {
            id: drawerColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 6

            // The burger where the screen has its own.
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.leftMargin: connectWidget.layoutLeftMargin - drawerColumn.anchors.margins
                GlyphButton {
                    id: closeDrawerBurger
                    objectName: "closeDrawer"
                    text: "&#xf0c9;"
                    KeyNavigation.tab: tunnelBox
                    Accessible.name: "Close the settings of the connection"
                    onActivated: connectModel.showConnectDrawer = false
                }
                Item { Layout.fillWidth: true }
            }

            // Indicators.
            Row {
                spacing: 6
                visible: connectModel.enableStealthIcon
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/ic_stealth.png"; sourceSize: Qt.size(48, 48) }
                Text { objectName: "stealthLabel"; text: "Stealth Connection"; color: connectWidget.colorLabels; font.pointSize: 11; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 6
                visible: connectModel.enableSSLInfo
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/ssl_info.svg"; sourceSize: Qt.size(40, 40) }
                Text { objectName: "sslLabel"; text: "SSL Connection"; color: connectWidget.colorLabels; font.pointSize: 11; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 6
                visible: connectModel.enableObsTCPInfo
                Image { width: connectWidget.iconSizeWidth; height: connectWidget.iconSizeHeight; source: "qrc:images/obfuscated_icon.svg"; sourceSize: Qt.size(40, 40) }
                Text { objectName: "obsTcpLabel"; text: "ObsTCP Connection"; color: connectWidget.colorLabels; font.pointSize: 11; anchors.verticalCenter: parent.verticalCenter }
            }

            // The settings rows, then the auto-connect row, which always
            // shows; the settings scroll, in whole rows, when the screen is
            // too low for all of them.
            Item {
                id: settingsSpace
                readonly property int rowPitch: connectWidget.layoutShadowHeight + settingsRows.spacing
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: rowPitch + autoConnectRow.height
                Layout.preferredHeight: settingsRows.implicitHeight + settingsRows.spacing + autoConnectRow.height

                Flickable {
                    id: drawerArea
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
                        policy: drawerArea.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    ColumnLayout {
                        id: settingsRows
                        // Beside the scroll bar, not under it.
                        width: drawerArea.width - (drawerArea.scrolls ? settingsScrollBar.width : 0)
                        spacing: 4

                        SettingsRow {
                            objectName: "tunnelTypeRow"
                            label: "Tunnel Type"
                            ScreenBox {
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
                            ScreenBox {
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
                            ScreenBox {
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
                            ScreenBox {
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
                            ScreenBox {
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
                            ScreenBox {
                                id: shadowSocksPortBox
                                objectName: "shadowSocksPort"
                                // Whole pixels: the list clips its entries at its right edge,
                                // which would fall inside the chosen entry's frame.
                                Layout.preferredWidth: Math.round(connectWidget.layoutComboBoxWidth / 3)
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
                            ScreenBox {
                                id: wsstunnelPortBox
                                objectName: "wsstunnelPort"
                                // Whole pixels: the list clips its entries at its right edge,
                                // which would fall inside the chosen entry's frame.
                                Layout.preferredWidth: Math.round(connectWidget.layoutComboBoxWidth / 3)
                                visible: connectModel.enableWsstunnel
                                enabled: wsstunnelCheck.checked && count > 1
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
                            ScreenBox {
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
                    anchors.top: drawerArea.bottom
                    anchors.topMargin: settingsRows.spacing
                    width: parent.width
                    height: connectWidget.layoutShadowHeight
                    StealthCheck {
                        id: autoConnectCheck
                        objectName: "autoConnect"
                        Layout.fillWidth: true
                        text: "Auto connect at Halvoren launch"
                        checked: connectModel.enableAutoConnect
                        KeyNavigation.tab: closeDrawerBurger
                        onClicked: {
                            connectModel.enableAutoConnect = checked
                            connectModel.on_autoConnectOnStartUp_clicked()
                        }
                        ToolTip.visible: false
                    }
                }
            }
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
        background: Rectangle { color: "#0c0e27"; radius: 10; border.color: "#272c4a" }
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
                    text: "Ok"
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
