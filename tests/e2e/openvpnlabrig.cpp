#include "openvpnlabrig.h"

#include "fixtures/labconfiguration.h"
#include "model/openvpnconnectionpreferences.h"
#include "support/testsupport.h"

#include <QJsonDocument>

#include <QTest>

void OpenVpnLabRig::setUp(LabOpenVpnServer::Protocol protocol)
{
    QVERIFY2(lab.isValid(), qPrintable(lab.error()));
    LabOpenVpnServer::Options options;
    options.protocol = protocol;
    server = lab.add<LabOpenVpnServer>(options);
    QVERIFY2(server, qPrintable(lab.error()));
    QVERIFY(configuration.isValid());
    installConfiguration();
    standins = std::make_unique<LabStandins>(lab);
    QVERIFY2(standins->isValid(), qPrintable(standins->error()));
    scope = std::make_unique<TunnelLab::ClientScope>(lab);
    QVERIFY2(scope->isValid(), qPrintable(scope->error()));
}

void OpenVpnLabRig::installConfiguration()
{
    const bool udp = server->options().protocol == LabOpenVpnServer::UDP;
    // The server fills one slot and the other is null: the first for UDP, the second otherwise.
    QVERIFY(LabConfiguration::install(configuration.path(), udp ? server : nullptr, udp ? nullptr : server));
    preferences = LabConfiguration::openVpnPreferences(*server);
}

StartVpnMessage OpenVpnLabRig::startRequest() const
{
    // The preferences are null until installConfiguration has run, so setUp comes first.
    return StartVpnMessage(preferences, server->options().username, server->options().password, false);
}

bool OpenVpnLabRig::writeStartRequest(const QString& path) const
{
    return TestSupport::writeFile(path, QJsonDocument(startRequest().toJsonMessage()).toJson());
}
