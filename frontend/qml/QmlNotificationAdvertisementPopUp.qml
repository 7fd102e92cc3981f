import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import VekCustom 1.0

// The pop-up of an announcement without a picture: logo, title and text.
Rectangle {
    id: popUp
    objectName: "notificationAdvertisementPopUp"
    width: 400
    height: 100
    color: "#0c0e27"

    readonly property var model: qmlNotificationAdvertisementPopUpModel

    Image {
        id: logo
        objectName: "logo"
        x: 0
        y: 0
        width: 100
        height: 100
        source: popUp.model.imageSource
        sourceSize: Qt.size(90, 96)
        fillMode: Image.PreserveAspectFit
    }
    Text {
        id: title
        objectName: "title"
        anchors.left: logo.right
        anchors.top: parent.top
        width: 270
        height: 17
        topPadding: 3
        text: popUp.model.adsTitle
        textFormat: Text.RichText
        color: "#FFFFFF"
        font.pixelSize: 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        onLinkActivated: function(link) { ServiceLink.open(link) }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Text {
        objectName: "text"
        anchors.left: logo.right
        anchors.top: title.bottom
        anchors.topMargin: 4
        width: 290
        height: 47
        topPadding: 3
        leftPadding: 3
        rightPadding: 3
        text: popUp.model.adsText
        textFormat: Text.RichText
        color: "#FFFFFF"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        clip: true
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        onLinkActivated: function(link) { ServiceLink.open(link) }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    PopUpCloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        width: 20
        height: 20
        label: qsTr("X")
        model: popUp.model
    }
    PopUpCheckBox {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: popUp.model
    }
}
