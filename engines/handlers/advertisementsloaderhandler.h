#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "web/advertisementsloader.h"

#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class QNetworkAccessManager;
class VpnFrontend;

// Owns the announcement loader of one connection and lets it fetch every
// 15 minutes only while the tunnel is connected; nothing is fetched at the
// moment of connecting.
class AdvertisementsLoaderHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    // `apiUrl` is the service's announcement address unless a test points
    // it elsewhere.
    AdvertisementsLoaderHandler(QNetworkAccessManager* networkAccessManager, VpnFrontend& frontend,
                                QSharedPointer<ConnectionParameters> connectionParameters,
                                const QString& apiUrl = AdvertisementsLoader::HALVOREN_ADVERTISEMENT_API_URL);
    ~AdvertisementsLoaderHandler() override;

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateExiting& state) override;
    void on(const OpenVpnStateConnected& state) override;

private:
    AdvertisementsLoader m_loader;
};
