/*
 * Puts the two windowless front ends on the client's dispatcher and runs the event loop. The slots
 * reach the closer through a weak pointer set in run(), so they also cope with being called before
 * it.
 */
#include "daemonfrontendrunnable.h"

#include "app/daemonfrontendcloser.h"
#include "app/daemonvpnfrontend.h"
#include "messaging/messagepassingclient.h"
#include "messaging/vpnfrontenddispatcher.h"

#include <QCoreApplication>
#include <QDebug>

DaemonFrontendRunnable::DaemonFrontendRunnable(MessagePassingClient& client, WhatIsMyLocation& location)
    : m_client(client)
    , m_location(location)
{
}

int DaemonFrontendRunnable::run()
{
    VpnFrontendDispatcher& dispatcher = m_client.getFrontendDispatcher();
    // This local reference keeps the closer alive until exec() returns, even after the dispatcher
    // is cleared.
    const QSharedPointer<VpnFrontend> closer(
        new DaemonFrontendCloser(m_client.getBackend(), dispatcher, DaemonFrontendCloser::STILL_ACTIVE_TEXT,
                                 DaemonFrontendCloser::STILL_ACTIVE_INFORMATIVE_TEXT));
    m_closer = closer;
    dispatcher.add(closer);
    // Its constructor already starts a location query, before the loop runs.
    dispatcher.add(QSharedPointer<VpnFrontend>(new DaemonVpnFrontend(m_location)));
    return QCoreApplication::exec();
}

DaemonFrontendCloser* DaemonFrontendRunnable::closer() const
{
    // The cast holds because run() stores nothing but a DaemonFrontendCloser here. The temporary
    // strong reference ends with the return, so the caller must not keep the pointer.
    return static_cast<DaemonFrontendCloser*>(m_closer.toStrongRef().data());
}

void DaemonFrontendRunnable::onExitApplication()
{
    // Held here while it runs: exiting releases it from the dispatcher.
    const QSharedPointer<VpnFrontend> closer = m_closer.toStrongRef();
    // Without a closer the request still ends the event loop.
    if (closer.isNull()) {
        qDebug() << "Error, no frontend of type DaemonFrontendCloser found!";
        QCoreApplication::exit(0);
        return;
    }
    static_cast<DaemonFrontendCloser*>(closer.data())->exitApplication();
}

void DaemonFrontendRunnable::onTransportLost()
{
    const QSharedPointer<VpnFrontend> closer = m_closer.toStrongRef();
    if (!closer.isNull()) {
        static_cast<DaemonFrontendCloser*>(closer.data())->transportLost();
    }
}
