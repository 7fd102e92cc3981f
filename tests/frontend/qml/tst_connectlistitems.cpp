/*
 * Checks the small list entry objects behind the connect screen's combo boxes, first alone and
 * then through QML. The direct tests cover default ports, the values an entry gives back and the
 * OpenConnect flag for each tunnel type. The last test fills the lists of a QmlGuiConnectModel,
 * lets a QML component read them by property name and has that component pass an entry back to the
 * model. A renamed property therefore fails here even though the C++ still compiles.
 */
#include "support/testsupport.h"

#include "frontend/qml/openconnectprotocol.h"
#include "frontend/qml/openvpnport.h"
#include "frontend/qml/openvpnprotocol.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/qml/tunneltypelist.h"
#include "frontend/qml/wireguardport.h"
#include "frontend/qml/wstunnelport.h"
#include "model/connectvia.h"
#include "model/tunneltype.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

class TestConnectListItems : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    void portDefaults()
    {
        // Without an argument each port type uses its own default; an explicit port replaces it.
        QCOMPARE(WireGuardPort().getPort(), 1443);
        QCOMPARE(WsTunnelPort().getPort(), 8458);
        QCOMPARE(WireGuardPort(51820).getPort(), 51820);
        QCOMPARE(WsTunnelPort(443).getPort(), 443);
    }

    void itemsKeepWhatTheyWereGiven()
    {
        const OpenVpnProtocol openVpn(QStringLiteral("Stealth Proxy"), ConnectVia::TCP_WITH_STEALTH_PROXY());
        QCOMPARE(openVpn.getText(), QStringLiteral("Stealth Proxy"));
        // ConnectVia values are shared objects compared by address, so the entry has to return the
        // very pointer it was given.
        QCOMPARE(openVpn.getProtocol(), ConnectVia::TCP_WITH_STEALTH_PROXY());
        // An entry gets no owner by itself; here the stack owns it.
        QCOMPARE(openVpn.parent(), nullptr);
        const OpenConnectProtocol openConnect(QStringLiteral("UDP"), ConnectVia::UDP());
        QCOMPARE(openConnect.getProtocol(), ConnectVia::UDP());
        const ComboBoxConfigCipher entry(OpenVpnConfigCipher(QStringLiteral("AES-256-GCM"), QStringLiteral("TCP"), 443,
                                                             QStringLiteral("SHA256"), QString(), QString(), false,
                                                             QString(), QString(), 0, false));
        const OpenVpnPort port(QStringLiteral("443 ( SHA256 )"), entry);
        // Compares whole cipher entries by value, not just their port number.
        QCOMPARE(port.getPort(), entry);
    }

    void isOpenConnect_data()
    {
        QTest::addColumn<QString>("tunnel");
        QTest::addColumn<bool>("openConnect");
        // Rows come from the type list itself, so a newly added tunnel type is tested at once and
        // is expected not to be OpenConnect.
        for (TunnelType* type : TunnelType::tunnelTypes()) {
            QTest::newRow(qPrintable(type->getName())) << type->getName() << (type == TunnelType::OPENCONNECT());
        }
    }

    void isOpenConnect()
    {
        QFETCH(QString, tunnel);
        QFETCH(bool, openConnect);
        // The type is looked up again by name, so the test also needs fromString() to return the
        // same object that the list holds.
        TunnelTypeList item(tunnel, TunnelType::fromString(tunnel));
        QCOMPARE(item.checkOpenConnect(), openConnect);
        // Read by name, as a QML binding does; this fails when only the C++ getter still works.
        QCOMPARE(item.property("isOpenConnect").toBool(), openConnect);
        QSignalSpy changed(&item, &TunnelTypeList::isOpenConnectChanged);
        item.tunnelChanged();
        // One tunnel change has to give exactly one notification, which is what makes bindings on
        // isOpenConnect read it again.
        QCOMPARE(changed.count(), 1);
    }

    // What the screens read: the entries of the list properties by name.
    void readFromQml()
    {
        QmlGuiConnectModel model;
        // Each list is cleared before it is filled, so that index 0 is surely the entry added
        // here.
        model.clearTunnelSelect();
        model.addItemToTunnelSelect(QStringLiteral("OpenConnect"), TunnelType::OPENCONNECT());
        model.clearProtocolOpenVpn243();
        model.addItemToProtocolOpenVpn243(QStringLiteral("Stealth Proxy"), ConnectVia::TCP_WITH_STEALTH_PROXY());
        model.clearPortOpenVpn243();
        model.addItemToPortOpenVpn243(QStringLiteral("Auto"), ComboBoxConfigCipher());
        model.clearOpenConnect();
        model.addItemToOpenConnect(QStringLiteral("TCP"), ConnectVia::TCP());
        model.clearWireGuard();
        model.addItemToWireGuard(WireGuardPort(51820));
        model.clearWsstunnel();
        // The default port 8458 takes index 0. The QML reads index 1, so it has to get 8459.
        model.addItemToWsstunnel(WsTunnelPort());
        model.addItemToWsstunnel(WsTunnelPort(8459));

        // Declared after the model, and the component's object after the engine, so destruction
        // runs object, engine, model and no binding outlives what it reads.
        QQmlEngine engine;
        // Set before create(), because the bindings look up connectModel while the object is being
        // built.
        engine.rootContext()->setContextProperty(QStringLiteral("connectModel"), &model);
        QQmlComponent component(&engine);
        // A name that doesn't resolve leaves the typed property at its default, such as 0 or an
        // empty string, and the matching comparison below then fails.
        component.setData("import QtQuick 2.7\n"
                          "Item {\n"
                          "  property string tunnel: connectModel.tunnelTypeList[0].text\n"
                          "  property bool isOpenConnect: connectModel.tunnelTypeList[0].isOpenConnect\n"
                          "  property string protocol: connectModel.openVpnProtocolList[0].text\n"
                          "  property string port: connectModel.openVpnPortList[0].text\n"
                          "  property string openConnect: connectModel.openConnectProtocolList[0].text\n"
                          "  property int wireGuard: connectModel.wireguardPortList[0].port\n"
                          "  property int wsTunnel: connectModel.wsstunnelPortList[1].port\n"
                          "  property int wsCount: connectModel.wsstunnelPortList.length\n"
                          "  Component.onCompleted: connectModel.on_tunnelTypeSelect_currentIndexChanged(\n"
                          "      connectModel.tunnelTypeList[0])\n"
                          "}\n",
                          QUrl());
        // create() evaluates the bindings and runs Component.onCompleted before it returns, so the
        // results can be read without an event loop.
        QScopedPointer<QObject> object(component.create());
        // The object is null when the QML text doesn't compile; the error string then tells why.
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("tunnel").toString(), QStringLiteral("OpenConnect"));
        QCOMPARE(object->property("isOpenConnect").toBool(), true);
        QCOMPARE(object->property("protocol").toString(), QStringLiteral("Stealth Proxy"));
        QCOMPARE(object->property("port").toString(), QStringLiteral("Auto"));
        QCOMPARE(object->property("openConnect").toString(), QStringLiteral("TCP"));
        QCOMPARE(object->property("wireGuard").toInt(), 51820);
        QCOMPARE(object->property("wsTunnel").toInt(), 8459);
        QCOMPARE(object->property("wsCount").toInt(), 2);
        // The screens hand the entry object back to the model.
        QCOMPARE(model.getTunnelTypeSelected(), TunnelType::OPENCONNECT());
    }
};

HALVOREN_TEST_MAIN(TestConnectListItems)
#include "tst_connectlistitems.moc"
