// How long the front end takes to reach its back end over the WebSocket
// transport on 127.0.0.1, in one process: from connect() until the back end
// has the front end attached and the front end has the back end's first
// message. Beside it the bare baseline: a QWebSocket to a QWebSocketServer,
// from open() until the server's first message arrives. Prints the medians
// of the runs, the ratio and the time added; then what one look-up of a
// peer socket by its two ends costs.

#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/loopbacklistener.h"
#include "messaging/recorders.h"
#include "messaging/websocketclientimpl.h"
#include "messaging/websocketserverimpl.h"
#include "model/nullconnectionparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int RUNS = 200;

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : double(values[values.size() / 2]) / 1000.0;
}

// Runs the event loop until `done` holds; false after five seconds.
template <typename Done>
bool spin(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

qint64 ours(WebSocketServerImpl& server, FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory)
{
    QElapsedTimer clock;
    clock.start();
    WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, server.serverPort(),
                               WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode);
    QSharedPointer<RecordingFrontend> frontend(new RecordingFrontend);
    client.getFrontendDispatcher().add(frontend);
    // What the client end itself tells a front end as it is added.
    const qsizetype own = frontend->calls.size();
    client.connect();
    if (!spin([&] { return server.hasFrontendAttached() && frontend->calls.size() > own; })) {
        return -1;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    client.disconnect();
    spin([&] { return !server.hasFrontendAttached(); });
    return elapsed;
}

qint64 bare(QWebSocketServer& server)
{
    QElapsedTimer clock;
    clock.start();
    QWebSocket client;
    bool received = false;
    QObject::connect(&client, &QWebSocket::binaryMessageReceived, [&received] { received = true; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    if (!spin([&] { return received; })) {
        return -1;
    }
    const qint64 elapsed = clock.nsecsElapsed();
    client.close();
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The transports' lines for each connection are no part of the figure.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    WebSocketServerImpl server(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode,
                               QHostAddress::LocalHost, 0, false, frontendFactory, backendFactory);
    server.addBackend(new RecordingBackend);
    // Something to replay, so that the front end is told at once.
    server.getFrontend().vpnStartupProgress(
        VpnStartupProgress(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
                           VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));

    QWebSocketServer plain(QStringLiteral("bare"), QWebSocketServer::NonSecureMode);
    if (!plain.listen(QHostAddress::LocalHost, 0)) {
        return 1;
    }
    QObject::connect(&plain, &QWebSocketServer::newConnection, [&] {
        QWebSocket* socket = plain.nextPendingConnection();
        socket->sendBinaryMessage("{}\x03");
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    });

    std::vector<qint64> ourTimes;
    std::vector<qint64> bareTimes;
    // Side by side, so that the machine's load weighs on both alike.
    for (int i = 0; i < RUNS; ++i) {
        const qint64 a = ours(server, frontendFactory, backendFactory);
        const qint64 b = bare(plain);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run did not finish\n");
            return 1;
        }
        ourTimes.push_back(a);
        bareTimes.push_back(b);
    }
    const double ourMedian = median(ourTimes);
    const double bareMedian = median(bareTimes);
    std::printf("websocket-connect: app %.6f s, bare %.6f s, ratio %.2f\n", ourMedian / 1e6, bareMedian / 1e6,
                bareMedian > 0 ? ourMedian / bareMedian : 0.0);
    std::printf("websocket-connect: added %.6f s\n", (ourMedian - bareMedian) / 1e6);

    // One look-up of the peer socket of an open connection.
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    socket.waitForConnected(5000);
    std::vector<qint64> lookups;
    for (int i = 0; i < RUNS; ++i) {
        QElapsedTimer clock;
        clock.start();
        LoopbackListener::acceptedByThisUser(socket.localAddress(), socket.localPort(), socket.peerAddress(),
                                             socket.peerPort());
        lookups.push_back(clock.nsecsElapsed());
    }
    std::printf("peer-lookup: one look-up by both ends, median of %d: %.6f s\n", RUNS, median(lookups) / 1e6);
    return 0;
}
