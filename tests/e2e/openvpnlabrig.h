#pragma once

#include "fixtures/labopenvpnserver.h"
#include "fixtures/labstandins.h"
#include "fixtures/tunnellab.h"
#include "messaging/startvpnmessage.h"

#include <QSharedPointer>
#include <QTemporaryDir>

#include <memory>

class OpenVpnConnectionPreferences;

// The OpenVPN lab as a start request through the back end meets it: one
// openvpn server, the installed configuration whose site it serves, the
// stand-ins applying their changes in the client namespace, and the test's
// thread in that namespace.
struct OpenVpnLabRig
{
    TunnelLab lab;
    LabOpenVpnServer* server = nullptr;
    QTemporaryDir configuration;
    std::unique_ptr<LabStandins> standins;
    std::unique_ptr<TunnelLab::ClientScope> scope;
    // The user's choice of the lab's site and server.
    QSharedPointer<OpenVpnConnectionPreferences> preferences;

    // Sets it all up; a failed check ends the test function's run here.
    void setUp(LabOpenVpnServer::Protocol protocol);
    // The back end installs the shipped configuration when it starts: the
    // lab's goes in again after it.
    void installConfiguration();

    // The start request a front end sends for the site with the server's
    // accepted credentials; and the same written as JSON to `path` (false
    // when writing fails), for a front end in another process.
    StartVpnMessage startRequest() const;
    bool writeStartRequest(const QString& path) const;
};
