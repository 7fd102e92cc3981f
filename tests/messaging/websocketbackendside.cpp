// The back-end side of the two-process WebSocket test: a WebSocket server
// end on a free loopback port with a back end that prints every call on
// standard output and answers a start request. Before any front end comes
// it reports an attempt under way, so that a front end gets the replay.
// Ends, removing its token file, when standard input closes.

#include "recorders.h"

#include "messaging/websocketserverimpl.h"
#include "model/nullconnectionparameters.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {
QSharedPointer<ConnectionParameters> none()
{
    return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
}

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    WebSocketServerImpl server(QStringLiteral("HalvorenService"), QWebSocketServer::NonSecureMode,
                               QHostAddress::LocalHost, 0, false, frontendFactory, backendFactory);
    VpnFrontend& frontends = server.getFrontend();

    auto* backend = new RecordingBackend;
    backend->onCall = [&](const QString& operation) {
        print(QStringLiteral("call %1 %2").arg(operation,
                                               QString::fromUtf8(QJsonDocument(backend->calls.constLast().data)
                                                                     .toJson(QJsonDocument::Compact))));
        if (operation == QLatin1String("startVPN")) {
            frontends.vpnStartupProgress(
                VpnStartupProgress(none(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));
            frontends.vpnStartupResult(
                VpnStartupResult(none(), VpnStartupResult::ResultType::Running, QStringLiteral("VPN started"), 0));
            frontends.fatalError(VpnFrontendErrorMessage::GetVpnFatalErrorMessage(none(), QStringLiteral("Tunnel lost")));
        }
    };
    server.addBackend(backend);

    frontends.vpnStartupProgress(
        VpnStartupProgress(none(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::ProgressState::Init));
    frontends.vpnStartupProgress(VpnStartupProgress(none(), VpnStartupProgress::CHECKING_DEFAULT_ROUTE,
                                                    VpnStartupProgress::ProgressState::Ongoing));
    frontends.vpnConnectionState(ConnectedState(none(), false).withState(
        QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
        QStringLiteral("198.51.100.7"), QString()));
    frontends.newConfigDownloaded(NewConfigDownloadedMessage(none(), ServerSiteDetailsLists(), StealthProxyInfoList(),
                                                             true, QDate(), QString()));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
