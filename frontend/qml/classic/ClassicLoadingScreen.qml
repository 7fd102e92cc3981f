import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 3, classic theme: the steps of a connection attempt in one column.
Item {
    id: loadingWidget
    objectName: "loadingWidget"

    readonly property var loadingModel: qmlMainModel.loadingModel
    readonly property color backgroundColor: "#22262f"
    readonly property color colorBoxShader: "#0AFFFFFF"
    readonly property color colorRectangle: "#15181D"
    readonly property color colorPressedRectangle: "#49505c"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutProgressRowHeight: 36
    readonly property int layoutNotificationRowHeight: 30
    readonly property int layoutInfoIndent: 40
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000

    onVisibleChanged: {
        if (visible && qmlMainModel.isAccessibility)
            cancelButton.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: loadingWidget.backgroundColor
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the product logo, or the white-label one in its place.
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
                acceptedButtons: Qt.NoButton
            }
            ToolTip.visible: versionArea.containsMouse && qmlMainModel.versionToolTip !== ""
            ToolTip.text: qmlMainModel.versionToolTip
            ToolTip.delay: loadingWidget.tooltipDelay
            ToolTip.timeout: loadingWidget.tooltipTimeout
        }

        // The server site being connected and the current step.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 18
            Layout.leftMargin: loadingWidget.layoutLeftMargin
            Layout.rightMargin: loadingWidget.layoutRightMargin
            spacing: 10

            Image {
                objectName: "flag"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 22
                source: "qrc" + loadingModel.flag
                // Loaded at the size drawn, in the screen's pixels.
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "country"
                    Layout.fillWidth: true
                    text: loadingModel.country
                    color: "white"
                    font.family: "Sans Serif"
                    font.pointSize: 11
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "city"
                    Layout.fillWidth: true
                    text: loadingModel.city
                    color: "#6b6f72"
                    font.family: "Sans Serif"
                    font.pointSize: 9
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "status"
                text: loadingModel.progressMessage
                color: "#6e7275"
                font.bold: true
                font.pointSize: 10
            }
            Text {
                objectName: "fastatus"
                text: "&#xf111;"
                textFormat: Text.RichText
                color: "#6e7275"
                font.family: "FontAwesome"
                font.pixelSize: 10
            }
        }

        // What kind of connection this is.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.leftMargin: loadingWidget.layoutInfoIndent
            Layout.rightMargin: loadingWidget.layoutRightMargin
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
                    color: "#575A61"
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
                    color: "#575A61"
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
                    color: "#575A61"
                    font.pointSize: 10
                }
            }
        }

        // One line per step. The list property is the model itself, so every
        // change of the list rebuilds the rows from the current lines.
        // Where the lines do not all fit, they scroll, in whole rows, and the
        // newest stays in view; at the least the current step shows.
        Item {
            id: linesSpace
            readonly property int rowPitch: loadingWidget.layoutProgressRowHeight + lines.spacing
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 10
            Layout.leftMargin: loadingWidget.layoutLeftMargin
            Layout.rightMargin: loadingWidget.layoutRightMargin
            Layout.preferredHeight: lines.implicitHeight
            Layout.maximumHeight: lines.implicitHeight
            Layout.minimumHeight: Math.min(lines.implicitHeight, loadingWidget.layoutProgressRowHeight)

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
                            radius: 2

                            Text {
                                objectName: "messageLabel"
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.right: stepIcon.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                color: "white"
                                font.bold: true
                                font.pointSize: 10
                                elide: Text.ElideRight
                            }
                            Text {
                                id: stepIcon
                                objectName: "fontAwesome"
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.icon
                                textFormat: Text.RichText
                                color: modelData.iconColor
                                font.family: "FontAwesome"
                                font.pixelSize: 12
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

        // The delayed warning of a step that takes too long.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.leftMargin: loadingWidget.layoutLeftMargin
            Layout.rightMargin: loadingWidget.layoutRightMargin
            Layout.preferredHeight: warningText.implicitHeight + 14
            visible: loadingModel.timeoutWarning
            color: "red"
            radius: 2

            Text {
                id: warningText
                objectName: "timeoutWarning"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                anchors.verticalCenter: parent.verticalCenter
                text: loadingModel.timeoutWarningText
                color: "black"
                font.bold: true
                font.pointSize: 10
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: "Warning"
                Accessible.description: loadingModel.timeoutWarningText
            }
        }

        Item {
            Layout.fillHeight: true
        }

        // Continue (while the step may be skipped) above Cancel, both sized
        // from Cancel's content.
        ColumnLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            Layout.rightMargin: loadingWidget.layoutRightMargin
            Layout.bottomMargin: 10
            spacing: 8

            Rectangle {
                id: skipButton
                objectName: "skipButton"
                Layout.preferredWidth: cancelContent.implicitWidth * 1.5
                Layout.preferredHeight: cancelContent.implicitHeight * 2
                radius: 8
                color: skipArea.pressed ? loadingWidget.colorPressedRectangle : loadingWidget.colorRectangle
                visible: loadingModel.skip
                enabled: loadingModel.skip

                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        source: "qrc:faicons/skip.png"
                        sourceSize: Qt.size(32, 32)
                        smooth: true
                    }
                    Text {
                        objectName: "skip"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Continue"
                        color: "white"
                        font.bold: true
                        font.pointSize: 12
                    }
                }
                MouseArea {
                    id: skipArea
                    objectName: "skipArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loadingModel.onSkipClicked()
                }
            }

            Rectangle {
                id: cancelButton
                objectName: "cancelButton"
                Layout.preferredWidth: cancelContent.implicitWidth * 1.5
                Layout.preferredHeight: cancelContent.implicitHeight * 2
                radius: 8
                color: cancelArea.pressed ? loadingWidget.colorPressedRectangle : loadingWidget.colorRectangle
                border.color: activeFocus ? "#6e7275" : "transparent"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Cancel"
                Accessible.onPressAction: loadingModel.onDisconnectClicked()
                Keys.onReturnPressed: loadingModel.onDisconnectClicked()
                Keys.onSpacePressed: loadingModel.onDisconnectClicked()

                Row {
                    id: cancelContent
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
                        text: "Cancel"
                        color: "white"
                        font.bold: true
                        font.pointSize: 12
                    }
                }
                MouseArea {
                    id: cancelArea
                    objectName: "cancelArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loadingModel.onDisconnectClicked()
                }
            }
        }

        // Due date and update notices.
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
}
