import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 3, modern theme: the server box under a pulsing disconnect button;
// the steps, info rows and Continue sit in a drawer from the top.
Item {
    id: loadingWidget
    objectName: "loadingWidget"

    readonly property var loadingModel: qmlMainModel.loadingModel
    readonly property color backgroundColor: "#0c0e27"
    readonly property color colorBoxShader: "#272c4a"
    readonly property color colorLabels: "#9ba1b0"
    readonly property color progressColor: "orange"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutProgressRowHeight: 36
    readonly property int layoutNotificationRowHeight: 30
    readonly property int layoutInfoIndent: 40
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000

    Rectangle {
        anchors.fill: parent
        color: loadingWidget.backgroundColor
    }
    // Backdrops take their size from the screen, which has it from the moment
    // it is created: each picture is decoded once, at that size, and every
    // screen and panel showing it shares the one copy.
    Image {
        anchors.fill: parent
        source: "qrc:images/background_bright.svg"
        sourceSize: Qt.size(loadingWidget.width, loadingWidget.height)
        fillMode: Image.PreserveAspectFit
    }
    // Fades in and out above the brighter picture while the attempt runs.
    Image {
        id: backgroundPulse
        anchors.fill: parent
        source: "qrc:images/background.svg"
        sourceSize: Qt.size(loadingWidget.width, loadingWidget.height)
        fillMode: Image.PreserveAspectFit
        opacity: 0
        SequentialAnimation on opacity {
            running: loadingWidget.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0; to: 1; duration: 2500; easing.type: Easing.OutQuad }
            NumberAnimation { from: 1; to: 0; duration: 2500; easing.type: Easing.OutQuad }
        }
    }

    // The circular disconnect button in the centre; only the disc counts.
    Item {
        id: disconnectButton
        // In the centre of the screen at 200 x 200, unless the rows below
        // leave less room: then smaller, within the free space.
        readonly property real room: buttonSpace.height - 10
        width: Math.max(80, Math.min(200, room))
        height: width
        x: (loadingWidget.width - width) / 2
        y: Math.max(buttonSpace.y + 5,
                    Math.min(loadingWidget.height / 2, buttonSpace.y + buttonSpace.height - 5 - height / 2) - height / 2)

        Image {
            anchors.fill: parent
            source: "qrc:images/disconnect_btn_background.svg"
            // The button's largest size; Qt adds the display's pixel ratio.
            sourceSize: Qt.size(200, 200)
            SequentialAnimation on scale {
                running: loadingWidget.visible
                loops: Animation.Infinite
                NumberAnimation { from: 1.0; to: 1.06; duration: 1500; easing.type: Easing.OutQuad }
                NumberAnimation { from: 1.06; to: 1.0; duration: 1500; easing.type: Easing.OutQuad }
            }
        }
        Image {
            id: disconnectPicture
            objectName: "disconnect"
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
            onClicked: loadingModel.onDisconnectClicked()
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
            color: "#727374"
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
            ToolTip.delay: loadingWidget.tooltipDelay
            ToolTip.timeout: loadingWidget.tooltipTimeout
        }

        Item {
            id: buttonSpace
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        // The server site being connected and the current step.
        Rectangle {
            objectName: "serverBox"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: loadingWidget.width * 0.98
            Layout.preferredHeight: 50
            radius: 20
            color: loadingWidget.colorBoxShader

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                Image {
                    objectName: "flag"
                    Layout.preferredWidth: 35
                    Layout.preferredHeight: 35
                    source: "qrc" + loadingModel.flagSvg
                    sourceSize: Qt.size(70, 70)
                    fillMode: Image.PreserveAspectFit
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
                            text: loadingModel.country
                            color: "white"
                            font.pointSize: 12
                            elide: Text.ElideRight
                        }
                        Image {
                            objectName: "favorite"
                            Layout.preferredWidth: 25
                            Layout.preferredHeight: 25
                            source: loadingModel.favorite ? "qrc:images/activeHeart.svg" : "qrc:images/inActiveHeart.svg"
                            sourceSize: Qt.size(50, 50)
                            MouseArea {
                                objectName: "favoriteArea"
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    if (loadingModel.favorite) {
                                        loadingModel.favorite = false
                                        loadingModel.unsetServerAsFavorite()
                                    } else {
                                        loadingModel.favorite = true
                                        loadingModel.setServerAsFavorite()
                                    }
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "city"
                        Layout.fillWidth: true
                        text: loadingModel.city
                        color: "#6b6f72"
                        font.pointSize: 10
                        elide: Text.ElideRight
                    }
                }
                Text {
                    objectName: "status"
                    Layout.minimumWidth: implicitWidth
                    text: loadingModel.progressMessage
                    color: loadingWidget.progressColor
                    font.bold: true
                    font.pointSize: 10
                }
                Text {
                    objectName: "fastatus"
                    Layout.minimumWidth: implicitWidth
                    text: "&#xf111;"
                    textFormat: Text.RichText
                    color: loadingWidget.progressColor
                    font.family: "FontAwesome"
                    font.pixelSize: 10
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
                        onClicked: loadingModel.showLoadingDrawer = true
                    }
                }
            }
        }

        // The delayed warning of a step that takes too long. Each step sets
        // its text before the warning shows: the hidden text must not size
        // the bar, or the server box above would move from step to step. A
        // warning shown grows the bar as far as its wrapped text needs.
        Rectangle {
            objectName: "warningBar"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.preferredWidth: loadingWidget.width * 0.98
            Layout.preferredHeight: loadingModel.timeoutWarning ? Math.max(27, warningText.implicitHeight + 8) : 27
            radius: 15
            color: loadingModel.timeoutWarning ? "red" : "transparent"
            Text {
                id: warningText
                objectName: "timeoutWarning"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: loadingModel.timeoutWarning
                text: loadingModel.timeoutWarningText
                color: "black"
                font.bold: true
                font.pointSize: 9
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        Item {
            Layout.preferredHeight: 12
        }

        Rectangle {
            objectName: "nextDueDateWarning"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(loadingWidget.layoutNotificationRowHeight, dueDateLabel.implicitHeight + 6)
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
            Layout.preferredHeight: Math.max(loadingWidget.layoutNotificationRowHeight, updateLabel.implicitHeight + 6)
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

    // Details of the attempt. All screens stay loaded, so the drawer also
    // needs this screen to be the one shown.
    Drawer {
        id: detailsDrawer
        objectName: "loadingDrawer"
        edge: Qt.TopEdge
        width: loadingWidget.width
        // Down to the bottom of the screen, so that nothing of the screen
        // lies half under its edge; the lines scroll when they need more.
        height: loadingWidget.height
        interactive: false
        modal: false
        visible: loadingModel.showLoadingDrawer && qmlMainModel.showScreen === 3
        // Closed from outside (Escape, a press elsewhere) while shown.
        onClosed: {
            if (loadingModel.showLoadingDrawer && qmlMainModel.showScreen === 3)
                loadingModel.showLoadingDrawer = false
        }
        // The panel lies over the screen's own background, so that only
        // that shows through it, not what the screen shows.
        background: Item {
            clip: true
            Rectangle {
                anchors.fill: parent
                color: loadingWidget.backgroundColor
            }
            Item {
                // Where the screen's pictures are, as the drawer slides.
                y: (1 - detailsDrawer.position) * detailsDrawer.height
                width: loadingWidget.width
                height: loadingWidget.height
                Image {
                    anchors.fill: parent
                    source: "qrc:images/background_bright.svg"
                    sourceSize: Qt.size(loadingWidget.width, loadingWidget.height)
                    fillMode: Image.PreserveAspectFit
                }
                Image {
                    anchors.fill: parent
                    source: "qrc:images/background.svg"
                    sourceSize: Qt.size(loadingWidget.width, loadingWidget.height)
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
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 16
            spacing: 0

            // Close row.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                Text {
                    id: closeIcon
                    objectName: "closeDrawerIcon"
                    text: "&#xf077;"
                    textFormat: Text.RichText
                    font.family: "FontAwesome"
                    font.pointSize: 15
                    color: activeFocus ? "skyblue" : "white"
                    activeFocusOnTab: true
                    Keys.onReturnPressed: loadingModel.showLoadingDrawer = false
                    Keys.onSpacePressed: loadingModel.showLoadingDrawer = false
                    MouseArea {
                        objectName: "closeDrawerIconArea"
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: loadingModel.showLoadingDrawer = false
                    }
                }
                Text {
                    objectName: "closeDrawerText"
                    text: "Close"
                    font.pointSize: 11
                    color: closeIcon.activeFocus ? "skyblue" : "white"
                    MouseArea {
                        objectName: "closeDrawerTextArea"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: loadingModel.showLoadingDrawer = false
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.leftMargin: loadingWidget.layoutInfoIndent
                spacing: 4
                RowLayout {
                    visible: loadingModel.stealth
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
                        color: loadingWidget.colorLabels
                        font.pointSize: 10
                    }
                }
                RowLayout {
                    visible: loadingModel.enableSSLInfo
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
                        color: loadingWidget.colorLabels
                        font.pointSize: 10
                    }
                }
                RowLayout {
                    visible: loadingModel.isObsTCP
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
                        color: loadingWidget.colorLabels
                        font.pointSize: 10
                    }
                }
            }

            // The lines scroll, in whole rows, when they are more than the
            // drawer holds; the newest stays in view.
            Item {
                id: linesSpace
                readonly property int rowPitch: loadingWidget.layoutProgressRowHeight + lines.spacing
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                Layout.leftMargin: loadingWidget.layoutLeftMargin
                Layout.rightMargin: loadingWidget.layoutRightMargin
                Layout.preferredHeight: lines.implicitHeight
                Layout.maximumHeight: lines.implicitHeight
                Layout.minimumHeight: Math.min(lines.implicitHeight, 3 * rowPitch - lines.spacing)

                Flickable {
                    id: linesView
                    objectName: "progressLines"
                    width: parent.width
                    height: Math.min(contentHeight,
                                     Math.max(1, Math.floor((linesSpace.height + lines.spacing + 0.5) / linesSpace.rowPitch))
                                     * linesSpace.rowPitch - lines.spacing)
                    contentWidth: width
                    contentHeight: lines.implicitHeight
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
                    onHeightChanged: contentY = Math.max(0, contentHeight - height)
                    ScrollIndicator.vertical: ScrollIndicator {}

                    Column {
                        id: lines
                        width: linesView.width
                        spacing: 1

                        Repeater {
                            objectName: "HalvorenProgressMessageGUI"
                            model: loadingModel.messageList
                            delegate: Rectangle {
                                objectName: "messageRect"
                                width: parent.width
                                height: loadingWidget.layoutProgressRowHeight
                                color: loadingWidget.colorBoxShader
                                radius: 15

                                Text {
                                    objectName: "messageLabel"
                                    anchors.left: parent.left
                                    anchors.leftMargin: 16
                                    anchors.right: stepIcon.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.label
                                    color: "white"
                                    font.pointSize: 12
                                    elide: Text.ElideRight
                                }
                                Text {
                                    id: stepIcon
                                    objectName: "fontAwesome"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.icon
                                    textFormat: Text.RichText
                                    color: modelData.iconColor
                                    font.family: "FontAwesome"
                                    font.pointSize: 12
                                }
                                MouseArea {
                                    id: stepArea
                                    anchors.fill: parent
                                    anchors.margins: -10
                                    hoverEnabled: true
                                    acceptedButtons: Qt.NoButton
                                }
                                ToolTip.visible: stepArea.containsMouse && modelData.showToolTip && modelData.toolTip !== ""
                                ToolTip.text: modelData.toolTip
                                ToolTip.delay: loadingWidget.tooltipDelay
                                ToolTip.timeout: loadingWidget.tooltipTimeout
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "skipButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.preferredWidth: 100
                Layout.preferredHeight: 40
                radius: 15
                color: skipArea.pressed ? "#4a5282" : loadingWidget.colorBoxShader
                visible: loadingModel.skip
                enabled: loadingModel.skip
                Text {
                    objectName: "skip"
                    anchors.centerIn: parent
                    text: "Continue"
                    color: "white"
                    font.bold: true
                    font.pointSize: 11
                }
                MouseArea {
                    id: skipArea
                    objectName: "skipArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loadingModel.onSkipClicked()
                }
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }
}
