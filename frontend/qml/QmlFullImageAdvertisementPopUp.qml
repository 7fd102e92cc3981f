import QtQuick 2.7
import QtQuick.Window 2.0
import QtQuick.Controls 2.0

// The pop-up of an announcement with a picture: the picture fills the
// window; it takes no clicks, so the box and the button under it still do.
Rectangle {
    id: popUp
    objectName: "fullImageAdvertisementPopUp"
    width: 200
    height: 350
    color: "#0c0e27"

    readonly property var model: qmlFullImageAdvertisementPopUpModel

    PopUpCheckBox {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        model: popUp.model
    }
    PopUpCloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 1
        width: 20
        height: 20
        bordered: true
        label: qsTr("X")
        model: popUp.model
    }
    Image {
        objectName: "picture"
        anchors.fill: parent
        source: popUp.model.imageSource
        fillMode: Image.PreserveAspectFit
        cache: false
    }
}
