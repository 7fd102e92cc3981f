import QtQuick
import QtQuick.Controls

Rectangle {
    width: 367
    height: 558
    color: "#1f2b38"

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        width: 200
        height: 200
        sourceSize: Qt.size(200, 200)
        source: "picture.svg"
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 300
        text: "Not connected"
        color: "white"
        font.pixelSize: 20
    }
    Button {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 380
        text: "Connect"
    }
}
