import QtQuick 2.7

// The pop-ups' close button: closing stores the "Do not show again" choice.
Rectangle {
    id: button
    objectName: "closeButton"
    property var model
    property bool bordered: false
    property string label: "X"

    radius: 7
    color: area.pressed ? "#b84606" : "#0c0e27"
    border.width: bordered ? 1 : 0
    border.color: "white"

    Text {
        anchors.centerIn: parent
        text: button.label
        color: "#FFFFFF"
        font.pointSize: 12
    }
    MouseArea {
        id: area
        objectName: "closeArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.model.closePopUp()
    }
}
