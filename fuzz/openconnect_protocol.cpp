// The command connection of openconnect, line by line as the controller
// frames it. What openconnect reports of the tunnel and the server becomes
// arguments of privileged steps and of the connected state: whatever the
// lines, the tunnel and server addresses kept are "n/a" or plain addresses,
// every step the vpnc script takes gets well-formed arguments, and the
// cipher and counter readers take any text.
//
// The controller's connections accept only the process it started; the
// target feeds its line handler directly, with no connection open, so that
// a run costs microseconds rather than a process.

#include "engines/openconnect/openconnectmanagementsocket.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/connectionsites.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/recordingvpninterface.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/openconnectconnectionparameters.h"
#include "support/appfuzz.h"
#include "support/tunnelsteps.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

class Reader : public OpenConnectManagementSocket
{
public:
    using OpenConnectManagementSocket::OpenConnectManagementSocket;
    using OpenConnectManagementSocket::handleMessageFromOpenConnectCmdFdSocket;
    using OpenConnectManagementSocket::localAddress;
    using OpenConnectManagementSocket::remoteAddress;
};

void checkKept(const QString& text, bool ipv4Only)
{
    if (text == QLatin1String("n/a"))
        return;
    const QHostAddress address = ipv4Only ? TunnelAddress::ipv4(text) : TunnelAddress::address(text);
    FUZZ_CHECK(!address.isNull(), "kept address '" + text.toStdString() + "'");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static const QSharedPointer<OpenConnectConnectionParameters> parameters =
        QSharedPointer<OpenConnectConnectionParameters>::create(ConnectionSites::site(QStringLiteral("USA-Dallas")),
                                                                *ConnectVia::TCP(), true);
    Fuzz::StepOs os;
    auto vpnInterface = QSharedPointer<RecordingVpnInterface>::create();
    RecordingFrontend frontend;
    auto handler = QSharedPointer<RecordingHandler>::create();
    {
        Reader socket(os, vpnInterface, frontend, parameters, handler);
        for (const QByteArray& piece : Fuzz::bytes(data, size).split('\n')) {
            QByteArray line = piece.trimmed();
            socket.handleMessageFromOpenConnectCmdFdSocket(line);
            checkKept(socket.localAddress(), true);
            checkKept(socket.remoteAddress(), false);
        }
        socket.sendConnectedState();
    }
    for (const QString& step : os.steps + vpnInterface->calls)
        Fuzz::checkStep(step);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
