/*
 * Ties the loader's timer to the tunnel: onState hands each state to its on overload, CONNECTED
 * starts the timer, and reconnecting, exiting, a failed start or the end of openvpn stops it.
 */
#include "advertisementsloaderhandler.h"

AdvertisementsLoaderHandler::AdvertisementsLoaderHandler(QNetworkAccessManager* networkAccessManager,
                                                         VpnFrontend& frontend,
                                                         QSharedPointer<ConnectionParameters> connectionParameters,
                                                         const QString& apiUrl)
    : m_loader(networkAccessManager, frontend, std::move(connectionParameters), apiUrl)
{
}

AdvertisementsLoaderHandler::~AdvertisementsLoaderHandler()
{
    m_loader.stopTimer();
}

void AdvertisementsLoaderHandler::onState(const OpenVpnGenericState& state)
{
    // A state with no overload here goes to the base class's on, so this class leaves the timer as
    // it was.
    dispatch(state);
}

void AdvertisementsLoaderHandler::on(const OpenVpnStateConnected&)
{
    // A running timer keeps its schedule: a second CONNECTED does not put
    // the next check off.
    m_loader.startTimer();
}

void AdvertisementsLoaderHandler::on(const OpenVpnStateReconnecting&)
{
    m_loader.stopTimer();
}

void AdvertisementsLoaderHandler::on(const OpenVpnStateExiting&)
{
    m_loader.stopTimer();
}

void AdvertisementsLoaderHandler::onOpenVpnFailedToStart()
{
    // No CONNECTED has come by then, so stopTimer also gets called on a timer that was never
    // started.
    m_loader.stopTimer();
}

void AdvertisementsLoaderHandler::onOpenVpnTerminated()
{
    m_loader.stopTimer();
}
