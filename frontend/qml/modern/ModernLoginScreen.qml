import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 4, modern theme: the account credentials the back end asks for
// before a VPN connection.
Item {
    id: loginWidget
    objectName: "loginWidget"

    readonly property var loginModel: qmlMainModel.loginModel
    readonly property color backgroundColor: "#0c0e27"
    readonly property color colorLogin: "#b2f43b"
    readonly property color colorPressedLogin: "#7ec200"
    readonly property color colorAbort: "#ff5c00"
    readonly property color colorPressedAbort: "#b84606"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutRowHeight: 25
    readonly property int layoutNotificationRowHeight: 30
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000
    readonly property real fieldWidth: width * 0.9 - layoutLeftMargin - layoutRightMargin

    // The model trims the user name it gives back: the field follows the
    // model only when the model changes it, so spaces being typed stay.
    Connections {
        target: loginModel
        function onUsernameChanged() {
            if (usernameField.text.trim() !== loginModel.username)
                usernameField.text = loginModel.username
        }
        function onPasswordChanged() {
            if (passwordField.text !== loginModel.password)
                passwordField.text = loginModel.password
        }
    }

    Rectangle {
        anchors.fill: parent
        color: loginWidget.backgroundColor
    }
    // Backdrops take their size from the screen, which has it from the moment
    // it is created: each picture is decoded once, at that size, and every
    // screen and panel showing it shares the one copy.
    Image {
        anchors.fill: parent
        source: "qrc:images/background.svg"
        sourceSize: Qt.size(loginWidget.width, loginWidget.height)
        fillMode: Image.PreserveAspectFit
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.topMargin: 30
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
        }

        // Failure banner.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.leftMargin: loginWidget.layoutLeftMargin
            Layout.rightMargin: loginWidget.layoutRightMargin
            Layout.preferredHeight: authFailedText.implicitHeight + 14
            visible: loginModel.authFail
            color: "red"
            radius: 14
            Text {
                id: authFailedText
                objectName: "authFailed"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Login failed! Wrong username or password."
                color: "black"
                font.bold: true
                font.pointSize: 10
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        // Credentials.
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.fillWidth: false
            Layout.preferredWidth: loginWidget.fieldWidth
            spacing: 18

            TextField {
                id: usernameField
                objectName: "username"
                Layout.fillWidth: true
                Layout.preferredHeight: loginWidget.layoutRowHeight + 6
                leftPadding: 2
                bottomPadding: 6
                color: "white"
                placeholderText: "Username"
                placeholderTextColor: "#6b6f8a"
                selectByMouse: true
                font.pointSize: 12
                focus: loginModel.focusUserName
                Component.onCompleted: text = loginModel.username
                onTextChanged: loginModel.username = text
                onAccepted: loginModel.emitLogin()
                KeyNavigation.tab: passwordField
                background: Item {
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 2
                        color: usernameField.activeFocus ? qmlMainModel.halvGreenColor : "white"
                    }
                }
            }
            TextField {
                id: passwordField
                objectName: "password"
                Layout.fillWidth: true
                Layout.preferredHeight: loginWidget.layoutRowHeight + 6
                leftPadding: 2
                bottomPadding: 6
                color: "white"
                placeholderText: "Password"
                placeholderTextColor: "#6b6f8a"
                font.pointSize: 12
                echoMode: TextInput.Password
                passwordCharacter: "*"
                Component.onCompleted: text = loginModel.password
                onTextChanged: loginModel.password = text
                onAccepted: loginModel.emitLogin()
                KeyNavigation.tab: rememberCheck
                background: Item {
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 2
                        color: passwordField.activeFocus ? qmlMainModel.halvGreenColor : "white"
                    }
                }
            }
        }

        // Remember check box and the forgot-password link.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.fillWidth: false
            Layout.preferredWidth: loginWidget.fieldWidth
            spacing: 8

            CheckBox {
                id: rememberCheck
                objectName: "rememberCredentials"
                checked: loginModel.rememberCredentials
                onClicked: loginModel.rememberCredentials = checked
                padding: 0
                spacing: 6
                KeyNavigation.tab: forgotLink
                indicator: Rectangle {
                    implicitWidth: 16
                    implicitHeight: 16
                    x: rememberCheck.leftPadding
                    y: (rememberCheck.height - height) / 2
                    radius: 4
                    color: "#0AFFFFFF"
                    border.width: rememberCheck.activeFocus ? 2 : 1
                    border.color: rememberCheck.activeFocus ? rememberCheck.palette.highlight : "white"
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        source: rememberCheck.checked ? "qrc:images/qml-check-square.png" : "qrc:images/qml-square.png"
                        sourceSize: Qt.size(32, 32)
                        smooth: true
                    }
                }
                contentItem: Text {
                    objectName: "rememberCredentialsText"
                    leftPadding: rememberCheck.indicator.width + rememberCheck.spacing
                    text: "Remember Credentials"
                    color: "white"
                    font.pointSize: 10
                    verticalAlignment: Text.AlignVCenter
                }
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Remember Credentials"
                ToolTip.delay: loginWidget.tooltipDelay
                ToolTip.timeout: loginWidget.tooltipTimeout
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                id: forgotLink
                objectName: "forgotPassLink"
                text: loginModel.forgotPasswordLink
                textFormat: Text.RichText
                color: "white"
                font.pointSize: 10
                activeFocusOnTab: true
                KeyNavigation.tab: loginButton
                onLinkActivated: function(link) { Qt.openUrlExternally(link) }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        // Login above Abort.
        ColumnLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 20
            Layout.rightMargin: (loginWidget.width - loginWidget.fieldWidth) / 2
            spacing: 10

            Rectangle {
                id: loginButton
                objectName: "loginButton"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 30
                radius: 15
                color: loginArea.pressed ? loginWidget.colorPressedLogin : loginWidget.colorLogin
                border.width: activeFocus ? 2 : 0
                border.color: "white"
                activeFocusOnTab: true
                KeyNavigation.tab: abortButton
                Keys.onReturnPressed: loginModel.emitLogin()
                Keys.onEnterPressed: loginModel.emitLogin()
                Keys.onSpacePressed: loginModel.emitLogin()
                Text {
                    objectName: "login"
                    anchors.centerIn: parent
                    text: "Login"
                    color: "#0c0e27"
                    font.bold: true
                    font.pointSize: 12
                }
                MouseArea {
                    id: loginArea
                    objectName: "loginArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loginModel.emitLogin()
                }
            }
            Rectangle {
                id: abortButton
                objectName: "abortButton"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 30
                radius: 15
                color: abortArea.pressed ? loginWidget.colorPressedAbort : loginWidget.colorAbort
                border.width: activeFocus ? 2 : 0
                border.color: "white"
                activeFocusOnTab: true
                KeyNavigation.tab: usernameField
                Keys.onReturnPressed: loginModel.emitAbort()
                Keys.onEnterPressed: loginModel.emitAbort()
                Keys.onSpacePressed: loginModel.emitAbort()
                Text {
                    objectName: "abort"
                    anchors.centerIn: parent
                    text: loginModel.abortString
                    color: "white"
                    font.bold: true
                    font.pointSize: 12
                }
                MouseArea {
                    id: abortArea
                    objectName: "abortArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: loginModel.emitAbort()
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Text {
            objectName: "signUpLabel"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 14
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

        Rectangle {
            objectName: "updateRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(loginWidget.layoutNotificationRowHeight, updateLabel.implicitHeight + 6)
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
