import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0
import VekCustom 1.0

// The plain announcement pop-up: picture, title and text.
Rectangle {
    id: popUp
    objectName: "advertisementPopUp"
    width: 200
    height: 350
    color: "#0c0e27"

    readonly property var model: qmlAdvertisementPopUpModel

    Image {
        id: picture
        objectName: "picture"
        x: 0
        y: 0
        width: 200
        height: 54
        source: popUp.model.imageSource
        fillMode: Image.PreserveAspectFit
    }
    Text {
        id: title
        objectName: "title"
        anchors.top: picture.bottom
        anchors.topMargin: 21
        width: 200
        height: 60
        text: popUp.model.adsTitle
        textFormat: Text.RichText
        color: "#FFFFFF"
        font.pixelSize: 16
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        onLinkActivated: function(link) { ServiceLink.open(link) }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Text {
        objectName: "text"
        anchors.top: title.bottom
        anchors.topMargin: 1
        width: 200
        height: 100
        text: popUp.model.adsText
        textFormat: Text.RichText
        color: "#FFFFFF"
        font.pixelSize: 12
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        onLinkActivated: function(link) { ServiceLink.open(link) }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    PopUpCheckBox {
        id: doNotShowAgain
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 90
        model: popUp.model
    }
    PopUpCloseButton {
        anchors.right: parent.right
        anchors.rightMargin: 1
        anchors.verticalCenter: doNotShowAgain.verticalCenter
        width: 57
        height: 30
        bordered: true
        label: qsTr("Close")
        model: popUp.model
    }
}
