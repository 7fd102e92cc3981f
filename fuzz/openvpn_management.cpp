// openvpn's management lines, as the controller frames them: hold and
// server questions, states, logs with the cipher, byte counts, password
// requests and the pushed environment. The readers take any text; the
// environment handed to the handlers holds exactly the pairs openvpn sent.
//
// The controller's connection accepts only the process it started; the
// target feeds its line handler directly, with no connection open, so that
// a run costs microseconds rather than a process.

#include "engines/openvpn/hold.h"
#include "engines/openvpn/managementsocket.h"
#include "engines/openvpn/pushedoptions.h"
#include "engines/openvpn/remote.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordinghandler.h"
#include "support/appfuzz.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

class Reader : public ManagementSocket
{
public:
    using ManagementSocket::ManagementSocket;
    using ManagementSocket::handleMessageFromOpenVpn;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    NeutralOsAbstraction os;
    auto handler = QSharedPointer<RecordingHandler>::create();
    // Every gate is let through at once, as a handler with nothing to wait
    // for does.
    handler->holdHook = [](Hold& hold) { hold()->release(); };
    handler->remoteHook = [](Remote& remote) { remote.getRemoteLock()->release(); };
    {
        Reader socket(os, nullptr, handler);
        for (const QByteArray& piece : Fuzz::bytes(data, size).split('\n')) {
            QByteArray line = piece.trimmed();
            socket.handleMessageFromOpenVpn(line);
        }
    }
    for (const PushedOptions& options : handler->upOptions + handler->downOptions) {
        const QHash<QString, QString> pairs = options.getOptions();
        for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it)
            FUZZ_CHECK(!it.key().contains(QLatin1Char('\n')) && !it.value().contains(QLatin1Char('\n')),
                       "a pushed option spans lines");
        (void)options.getDnsServers();
        (void)options.getRouteVPNGateway();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
