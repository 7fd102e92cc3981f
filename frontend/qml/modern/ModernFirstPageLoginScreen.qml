import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 6, modern theme: the account login the back end needs to download
// the configuration. Cancel asks first, since the dedicated IPs then stay
// unknown.
Item {
    id: loginWidget
    objectName: "loginWidget"

    readonly property var loginModel: qmlMainModel.firstPageLoginMode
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
                KeyNavigation.tab: loginButton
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

        // The forgot-password link.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Layout.fillWidth: false
            Layout.preferredWidth: loginWidget.fieldWidth
            spacing: 8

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
                    onClicked: confirmDialog.open()
                }
            }
        }

        // Always in place, so the layout does not jump; its content shows
        // while the configuration is being fetched.
        ColumnLayout {
            objectName: "busyArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            spacing: 8
            BusyIndicator {
                id: busyIndicator
                objectName: "busyIndicator"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                running: loginModel.showIndicator
                visible: loginModel.showIndicator
                // A ring of dots fading round, turning while busy.
                contentItem: Item {
                    implicitWidth: 80
                    implicitHeight: 80
                    Item {
                        id: dots
                        anchors.fill: parent
                        visible: busyIndicator.running
                        Repeater {
                            model: 12
                            Rectangle {
                                readonly property real angle: index / 12 * 2 * Math.PI
                                width: 10
                                height: 10
                                radius: 5
                                color: "#b2f43b"
                                opacity: 0.15 + 0.85 * index / 11
                                x: dots.width / 2 + (dots.width / 2 - 8) * Math.cos(angle) - width / 2
                                y: dots.height / 2 + (dots.height / 2 - 8) * Math.sin(angle) - height / 2
                            }
                        }
                        RotationAnimator on rotation {
                            from: 0
                            to: 360
                            duration: 1200
                            loops: Animation.Infinite
                            running: busyIndicator.running && loginWidget.visible
                        }
                    }
                }
            }
            Text {
                objectName: "gettingConfiguration"
                Layout.alignment: Qt.AlignHCenter
                visible: loginModel.showIndicator
                text: "Getting Configuration"
                color: "white"
                font.pointSize: 11
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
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

    // Asks before the first login is given up.
    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        parent: loginWidget
        // At least 220 x 100; wider where the texts need it.
        width: Math.max(220, dialogContent.implicitWidth + leftPadding + rightPadding)
        height: Math.max(100, dialogContent.implicitHeight + topPadding + bottomPadding)
        x: (loginWidget.width - width) / 2
        y: (loginWidget.height - height) / 2
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 10
        background: Rectangle {
            color: "#0c0e27"
            border.color: "#272c4a"
            radius: 4
        }

        ColumnLayout {
            id: dialogContent
            anchors.fill: parent
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: "Dedicated IPs will not be downloaded"
                color: "white"
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                Layout.fillWidth: true
                text: "Please re-login to get DedicatedIPs"
                color: "white"
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            Item {
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                spacing: 16
                Button {
                    id: dismissButton
                    objectName: "buttonDismiss"
                    implicitWidth: Math.max(50, contentItem.implicitWidth + 16)
                    implicitHeight: 25
                    text: "Ok"
                    focus: true
                    onClicked: {
                        loginModel.emitAbort()
                        confirmDialog.close()
                    }
                    contentItem: Text {
                        text: dismissButton.text
                        color: "white"
                        font.pointSize: Qt.platform.os === "osx" ? 14 : 12
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 4
                        color: dismissButton.activeFocus ? "#6e7275" : "#15223d"
                    }
                }
                Button {
                    id: cancelButton
                    objectName: "buttonCancel"
                    implicitWidth: Math.max(50, contentItem.implicitWidth + 16)
                    implicitHeight: 25
                    text: "Cancel"
                    onClicked: confirmDialog.close()
                    contentItem: Text {
                        text: cancelButton.text
                        color: "white"
                        font.pointSize: Qt.platform.os === "osx" ? 14 : 12
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 4
                        color: cancelButton.activeFocus ? "#6e7275" : "#15223d"
                    }
                }
            }
        }
    }
}
