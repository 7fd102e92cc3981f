import QtQuick 2.7
import QtQuick.Window 2.0

// The screen switcher: six screens stacked in the order of their numbers,
// all kept loaded; only the one the model names is visible.
// Only the connect screen, the one a new window shows, is created with the
// window. The main window creates the other five once the first frame is on
// the screen, or any one of them at once when it is asked for before then;
// once created, a screen stays.
Item {
    id: mainWindow
    objectName: "mainWindow"
    width: 367
    height: 558
    visible: true

    Loader {
        objectName: "connectScreenLoader"
        anchors.fill: parent
        source: qmlMainModel.connectScreenSrcUrl
        visible: qmlMainModel.showScreen == 1
    }
    Loader {
        objectName: "serverListScreenLoader"
        anchors.fill: parent
        active: false
        source: qmlMainModel.serverListScreenSrcUrl
        visible: qmlMainModel.showScreen == 2
    }
    Loader {
        objectName: "loadingScreenLoader"
        anchors.fill: parent
        active: false
        source: qmlMainModel.loadingScreenSrcUrl
        visible: qmlMainModel.showScreen == 3
    }
    Loader {
        objectName: "loginScreenLoader"
        anchors.fill: parent
        active: false
        source: qmlMainModel.loginScreenSrcUrl
        visible: qmlMainModel.showScreen == 4
    }
    Loader {
        objectName: "statusScreenLoader"
        anchors.fill: parent
        active: false
        source: qmlMainModel.statusScreenSrcUrl
        visible: qmlMainModel.showScreen == 5
    }
    Loader {
        objectName: "firstPageLoginScreenLoader"
        anchors.fill: parent
        active: false
        source: qmlMainModel.firstPageloginScreenSrcUrl
        visible: qmlMainModel.showScreen == 6
    }
}
