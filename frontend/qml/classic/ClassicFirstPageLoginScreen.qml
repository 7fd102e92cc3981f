import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.3
import VekCustom 1.0

// Screen 6, classic theme: the account login the back end needs to download
// the configuration. Cancel asks first, since the dedicated IPs then stay
// unknown.
Item {
    id: loginWidget
    objectName: "loginWidget"

    readonly property var loginModel: qmlMainModel.firstPageLoginMode
    readonly property color backgroundColor: "#22262f"
    readonly property color colorRectangle: "#15181D"
    readonly property color colorPressedRectangle: "#49505c"
    readonly property int layoutLeftMargin: 20
    readonly property int layoutRightMargin: 20
    readonly property int layoutRowHeight: 25
    readonly property int layoutNotificationRowHeight: 30
    readonly property int tooltipDelay: 1000
    readonly property int tooltipTimeout: 3000

    onVisibleChanged: {
        if (visible && qmlMainModel.isAccessibility)
            usernameField.forceActiveFocus()
    }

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
        }

        // Failure banner.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: loginWidget.layoutLeftMargin
            Layout.rightMargin: loginWidget.layoutRightMargin
            Layout.preferredHeight: authFailedText.implicitHeight + 14
            visible: loginModel.authFail
            color: "red"
            radius: 2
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
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: loginWidget.layoutLeftMargin
            Layout.rightMargin: loginWidget.layoutRightMargin
            spacing: 6

            Text {
                objectName: "usernameLabel"
                text: "Username"
                color: "white"
                font.pointSize: 10
            }
            TextField {
                id: usernameField
                objectName: "username"
                Layout.fillWidth: true
                Layout.preferredHeight: loginWidget.layoutRowHeight
                topPadding: 2
                bottomPadding: 2
                leftPadding: 6
                color: "black"
                selectByMouse: true
                font.pointSize: 10
                focus: loginModel.focusUserName
                Component.onCompleted: text = loginModel.username
                onTextChanged: loginModel.username = text
                onAccepted: loginModel.emitLogin()
                KeyNavigation.tab: passwordField
                background: Rectangle {
                    color: "white"
                    radius: 2
                    border.width: usernameField.activeFocus ? 2 : 0
                    border.color: "#3d8ee8"
                }
                Accessible.name: loginModel.authFail
                                 ? "Login Failed please provide correct credentials. Enter Username"
                                 : "Enter Username " + loginModel.username
                Accessible.description: "Enter Username"
            }

            Text {
                objectName: "passwordLabel"
                Layout.topMargin: 6
                text: "Password"
                color: "white"
                font.pointSize: 10
            }
            TextField {
                id: passwordField
                objectName: "password"
                Layout.fillWidth: true
                Layout.preferredHeight: loginWidget.layoutRowHeight
                topPadding: 2
                bottomPadding: 2
                leftPadding: 6
                color: "black"
                font.pointSize: 10
                echoMode: TextInput.Password
                passwordCharacter: "*"
                Component.onCompleted: text = loginModel.password
                onTextChanged: loginModel.password = text
                onAccepted: loginModel.emitLogin()
                KeyNavigation.tab: forgotLink
                background: Rectangle {
                    color: "white"
                    radius: 2
                    border.width: passwordField.activeFocus ? 2 : 0
                    border.color: "#3d8ee8"
                }
                Accessible.role: Accessible.StaticText
                Accessible.name: "Password"
                Accessible.passwordEdit: true
            }
        }

        // The forgot-password link.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.leftMargin: loginWidget.layoutLeftMargin
            Layout.rightMargin: loginWidget.layoutRightMargin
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
                Accessible.role: Accessible.Button
                Accessible.name: "Forgot Password"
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
            Layout.topMargin: 14
            Layout.rightMargin: loginWidget.layoutRightMargin
            spacing: 8

            Rectangle {
                id: loginButton
                objectName: "loginButton"
                Layout.preferredWidth: Math.max(loginContent.implicitWidth, abortContent.implicitWidth) * 2
                Layout.preferredHeight: loginContent.implicitHeight * 2
                radius: 8
                color: loginArea.pressed ? loginWidget.colorPressedRectangle : loginWidget.colorRectangle
                border.color: activeFocus ? "#6e7275" : "transparent"
                activeFocusOnTab: true
                KeyNavigation.tab: abortButton
                Keys.onReturnPressed: loginModel.emitLogin()
                Keys.onEnterPressed: loginModel.emitLogin()
                Keys.onSpacePressed: loginModel.emitLogin()
                Accessible.role: Accessible.Button
                Accessible.name: "Login"
                Accessible.onPressAction: loginModel.emitLogin()
                Row {
                    id: loginContent
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        source: "qrc:faicons/correct-symbol-green.png"
                        sourceSize: Qt.size(32, 32)
                        smooth: true
                    }
                    Text {
                        objectName: "login"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Login"
                        color: "white"
                        font.pointSize: 12
                    }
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
                Layout.preferredWidth: Math.max(loginContent.implicitWidth, abortContent.implicitWidth) * 2
                Layout.preferredHeight: abortContent.implicitHeight * 2
                radius: 8
                color: abortArea.pressed ? loginWidget.colorPressedRectangle : loginWidget.colorRectangle
                border.color: activeFocus ? "#6e7275" : "transparent"
                activeFocusOnTab: true
                KeyNavigation.tab: usernameField
                Keys.onReturnPressed: loginModel.emitAbort()
                Keys.onEnterPressed: loginModel.emitAbort()
                Keys.onSpacePressed: loginModel.emitAbort()
                Accessible.role: Accessible.Button
                Accessible.name: loginModel.abortString
                Accessible.onPressAction: loginModel.emitAbort()
                Row {
                    id: abortContent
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
                        objectName: "abort"
                        anchors.verticalCenter: parent.verticalCenter
                        text: loginModel.abortString
                        color: "white"
                        font.pointSize: 12
                    }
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

        // Shown while the configuration is being fetched.
        ColumnLayout {
            objectName: "busyArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            visible: loginModel.showIndicator
            spacing: 10
            BusyIndicator {
                id: busyIndicator
                objectName: "busyIndicator"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 30
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                running: loginModel.showIndicator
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
                                color: "green"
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
            color: "#404859"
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
                        color: dismissButton.activeFocus ? "#6e7275" : "#15181D"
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
                        color: cancelButton.activeFocus ? "#6e7275" : "#15181D"
                    }
                }
            }
        }
    }
}
