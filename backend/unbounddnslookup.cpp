#include "backend/unbounddnslookup.h"

#include "backend/unboundasyncquery.h"

UnboundDnsLookup::UnboundDnsLookup(const QList<QHostAddress>& forwarders, QObject* parent)
    : QObject(parent)
{
    m_unbound.setForwarders(forwarders);
}

void UnboundDnsLookup::lookup()
{
    m_addresses.clear();
    if (m_query) {
        // Finishes the open query as cancelled, which its receivers hear of
        // through onFinished before the new one starts.
        m_query->cancel();
        if (m_query) {
            // A receiver of that finished() has started the next look-up.
            return;
        }
    }
    m_finished = false;
    m_query = m_unbound.asyncResolve(m_name);
    connect(m_query, &UnboundAsyncQuery::finished, this, &UnboundDnsLookup::onFinished);
}

void UnboundDnsLookup::abort()
{
    if (m_query) {
        m_query->cancel();
    }
}

void UnboundDnsLookup::onFinished(const UnboundAsyncQuery& asyncQuery)
{
    m_query.clear();
    m_error = static_cast<Unbound::Error>(asyncQuery.error());
    m_rcode = asyncQuery.rcode();
    m_errorString = asyncQuery.errorString();
    m_finished = asyncQuery.isFinished();
    m_addresses = asyncQuery.getAddresses();
    emit finished();
}

bool UnboundDnsLookup::isFinished() const
{
    return m_query ? m_finished : true;
}
