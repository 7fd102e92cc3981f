#include "backend/unbound.h"

#include "backend/unboundasyncquery.h"
#include "backend/unboundlibrary.h"

#include <QDebug>

namespace {
quint16 g_forwarderPort = Unbound::DNS_PORT;
}

Unbound::Unbound(QObject* parent)
    : QObject(parent)
    , m_pollTimer(this)
{
    m_pollTimer.setInterval(POLL_INTERVAL_MS);
    const UnboundLibrary* library = UnboundLibrary::get();
    m_ctx = library != nullptr ? library->ctx_create() : nullptr;
    if (m_ctx == nullptr) {
        // Queries made on a missing context are refused and finish on the
        // first poll, so their owners still hear of them.
        qDebug().noquote() << QStringLiteral("Unbound: Error: could not create unbound context\n");
    } else {
        // A thread of the library, not a forked process: answers come back
        // through ub_process on this thread.
        library->ctx_async(m_ctx, 1);
    }
    connect(&m_pollTimer, &QTimer::timeout, this, &Unbound::process_unbound_context);
}

Unbound::~Unbound()
{
    // Each query cancels itself in libunbound before the context goes.
    qDeleteAll(m_pending);
    m_pending.clear();
    if (m_ctx != nullptr) {
        UnboundLibrary::get()->ctx_delete(m_ctx);
    }
}

void Unbound::setForwarders(const QList<QHostAddress>& forwarders)
{
    if (forwarders.isEmpty()) {
        qDebug() << "Unbound: Using no forwarders";
    } else {
        qDebug() << "Unbound: Using forwarders" << forwarders;
    }
    if (m_ctx == nullptr) {
        return;
    }
    for (const QHostAddress& forwarder : forwarders) {
        QString text = forwarder.toString();
        if (g_forwarderPort != DNS_PORT) {
            text += QLatin1Char('@') + QString::number(g_forwarderPort);
        }
        // A forwarder libunbound does not take is left out; the others still
        // serve.
        UnboundLibrary::get()->ctx_set_fwd(m_ctx, text.toUtf8().constData());
    }
}

UnboundAsyncQuery* Unbound::asyncResolve(const QString& name)
{
    if (!m_pollTimer.isActive()) {
        m_pollTimer.start();
    }
    auto* query = new UnboundAsyncQuery(m_ctx, name, A, nullptr);
    m_pending.append(query);
    return query;
}

void Unbound::process_unbound_context()
{
    // Refused queries finish here, after their owners had the chance to
    // connect. A receiver may add queries meanwhile: they wait for the next
    // poll.
    const QList<UnboundAsyncQuery*> snapshot = m_pending;
    for (UnboundAsyncQuery* query : snapshot) {
        if (m_pending.contains(query)) {
            query->finishIfRefused();
        }
    }

    if (m_ctx != nullptr) {
        qDebug() << "Unbound: ub_process()";
        const UnboundLibrary* library = UnboundLibrary::get();
        const int result = library->process(m_ctx);
        if (result != 0) {
            qDebug().noquote() << QStringLiteral("Unbound: error calling up_process(): ")
                                      + QString::fromUtf8(library->strerror(result));
        }
    }

    // Index walk: receivers called from ub_process may have appended
    // queries, which stay.
    for (int i = 0; i < m_pending.size();) {
        UnboundAsyncQuery* query = m_pending.at(i);
        if (query->isFinished()) {
            m_pending.removeAt(i);
            delete query;
        } else {
            qDebug() << "Unbound:" << query->getName() << "started at:" << query->getStartedAt();
            ++i;
        }
    }

    qDebug() << "Unbound: dns queries left:" << m_pending.size();
    if (m_pending.isEmpty()) {
        m_pollTimer.stop();
    }
}

void Unbound::setForwarderPort(quint16 port)
{
    g_forwarderPort = port == 0 ? DNS_PORT : port;
}

quint16 Unbound::forwarderPort()
{
    return g_forwarderPort;
}
