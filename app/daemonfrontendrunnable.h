#pragma once

#include "app/abstractrunnable.h"

#include <QObject>
#include <QWeakPointer>

class DaemonFrontendCloser;
class MessagePassingClient;
class VpnFrontend;
class WhatIsMyLocation;

// The front end of the whole application while it has no window: the two
// daemon front ends on the transport's dispatcher, and the event loop. It
// takes the place of the GUI's own front-end runnable, with the same quit
// slot.
class DaemonFrontendRunnable : public QObject, public AbstractRunnable
{
    Q_OBJECT

public:
    DaemonFrontendRunnable(MessagePassingClient& client, WhatIsMyLocation& location);

    // Attaches the closer and the daemon front end, then runs the event
    // loop; its result.
    int run() override;

    // The attached closer; null before run() and once the dispatcher has
    // let it go.
    DaemonFrontendCloser* closer() const;

public slots:
    // Exit without asking, through every attached closer.
    void onExitApplication();
    // The transport to the back end is gone.
    void onTransportLost();

private:
    MessagePassingClient& m_client;
    WhatIsMyLocation& m_location;
    // The closer while the dispatcher holds it.
    QWeakPointer<VpnFrontend> m_closer;
};
