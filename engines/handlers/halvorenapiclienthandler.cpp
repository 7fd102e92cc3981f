/*
 * Ties the API client's requests to the tunnel's state. CONNECTED makes one request and starts a
 * repeating timer, whose timeouts lead to the client's periodic request; reconnecting, exiting and
 * the program's end stop it.
 */
#include "halvorenapiclienthandler.h"

#include "backend/backendclock.h"
#include "web/credentialsstore.h"
#include "web/halvorenapiclient.h"

HalvorenAPIClientHandler::HalvorenAPIClientHandler(HalvorenAPIClient& client)
    : m_client(client)
    , m_timer(BackendClock::current().createTimer(nullptr))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &BackendTimer::timeout, this, &HalvorenAPIClientHandler::onQueryHalvorenAPI);
}

HalvorenAPIClientHandler::~HalvorenAPIClientHandler()
{
    m_timer->stop();
    CredentialsStore::clearUsernamePassword();
    // The timer was created without a parent, so this object owns it and has to delete it.
    delete m_timer;
}

void HalvorenAPIClientHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void HalvorenAPIClientHandler::on(const OpenVpnStateConnected&)
{
    m_client.makeRequest();
    m_timer->start(m_interval);
}

void HalvorenAPIClientHandler::onQueryHalvorenAPI()
{
    m_client.makePeriodicRequest();
}

void HalvorenAPIClientHandler::on(const OpenVpnStateReconnecting&)
{
    // Only the timer stops here: the stored credentials stay for the requests of the next
    // CONNECTED, and are cleared when the program ends.
    m_timer->stop();
}

void HalvorenAPIClientHandler::on(const OpenVpnStateExiting&)
{
    m_timer->stop();
}

void HalvorenAPIClientHandler::onOpenVpnFailedToStart()
{
    m_timer->stop();
    CredentialsStore::clearUsernamePassword();
}

void HalvorenAPIClientHandler::onOpenVpnTerminated()
{
    m_timer->stop();
    CredentialsStore::clearUsernamePassword();
}
