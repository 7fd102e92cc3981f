import QtQuick 2.7
import QtQuick.Controls 2.0

// The pop-ups' "Do not show again" box, bound to the pop-up's model.
CheckBox {
    id: box
    objectName: "doNotShowAgain"
    property var model

    checked: model.doNotShowAgainChecked
    onClicked: model.doNotShowAgainChecked = checked
    padding: 2
    spacing: 4
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: "Do not show again"
    ToolTip.delay: 1000
    ToolTip.timeout: 3000
    indicator: Image {
        x: box.leftPadding
        y: (box.height - height) / 2
        width: 14
        height: 14
        source: box.checked ? "qrc:images/qml-check-square.png" : "qrc:images/qml-square.png"
        sourceSize: Qt.size(32, 32)
        smooth: true
    }
    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: qsTr("<font color=\"#FFFFFF\">Do not show again</font>")
        textFormat: Text.RichText
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
    }
}
