// The front-end side of the two-process WebSocket test. Usage:
//   messaging_test_client <port> <mode>
// "frontend" runs our client end, sends a start request once it is open,
// and prints every call it gets as "got <operation> <data>"; it ends after
// the answer's last message. The other modes talk to the back end with a
// bare WebSocket, as a stranger or a broken peer would, print "got-bytes"
// for each message they get and "closed <code>" when the back end closes;
// "first-message" shows the token of the runtime directory and ends after
// the first message.

#include "recorders.h"

#include "messaging/websocketaccesstoken.h"
#include "messaging/websocketclientimpl.h"
#include "model/nullconnectionpreferences.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>

namespace {
void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

const QByteArray END(1, '\x03');
const int MAX = 8388608;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: messaging_test_client <port> <mode>\n", stderr);
        return 2;
    }
    const auto port = (unsigned short)(QString::fromLatin1(argv[1]).toUInt());
    const QString mode = QString::fromLatin1(argv[2]);
    // Nothing may hang the test: give up after a while.
    QTimer::singleShot(30000, &app, [] {
        print(QStringLiteral("timeout"));
        QCoreApplication::exit(1);
    });

    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;

    if (mode == QLatin1String("frontend")) {
        auto* client = new WebSocketClientImpl(frontendFactory, backendFactory, QHostAddress::LocalHost, port,
                                               WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC,
                                               QWebSocketServer::NonSecureMode, &app);
        QSharedPointer<RecordingFrontend> frontend(new RecordingFrontend);
        // Attached first: what it holds before the back end speaks is not
        // the back end's.
        client->getFrontendDispatcher().add(frontend);
        frontend->onCall = [raw = frontend.data()](const QString& operation) {
            print(QStringLiteral("got %1 %2").arg(
                operation, QString::fromUtf8(QJsonDocument(raw->calls.constLast().data).toJson(QJsonDocument::Compact))));
            if (operation == QLatin1String("fatalError")) {
                QCoreApplication::quit();
            }
        };
        QObject::connect(client, &WebSocketClientImpl::connected, [client] {
            print(QStringLiteral("connected"));
            client->getBackend().startVPN(StartVpnMessage(QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences),
                                                          QStringLiteral("alice"), QStringLiteral("s3cret"), true));
        });
        QObject::connect(client, &WebSocketClientImpl::disconnected, [] {
            print(QStringLiteral("disconnected"));
            QCoreApplication::quit();
        });
        client->connect();
        return app.exec();
    }

    WebSocketAccessToken token = WebSocketAccessToken::readFile(port);
    if (mode == QLatin1String("wrong-token")) {
        token = WebSocketAccessToken::generate();
    } else if (mode == QLatin1String("no-token")) {
        token = WebSocketAccessToken();
    }
    auto* socket = new QWebSocket(mode == QLatin1String("origin") ? QStringLiteral("http://page.example") : QString(),
                                  QWebSocketProtocol::VersionLatest, &app);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, [mode](const QByteArray& bytes) {
        print(QStringLiteral("got-bytes %1").arg(bytes.size()));
        if (mode == QLatin1String("first-message")) {
            QCoreApplication::quit();
        }
    });
    QObject::connect(socket, &QWebSocket::disconnected, [socket] {
        print(QStringLiteral("closed %1").arg(int(socket->closeCode())));
        QCoreApplication::quit();
    });
    QObject::connect(socket, &QWebSocket::connected, [socket, mode, token] {
        print(QStringLiteral("connected"));
        token.presentOn(*socket);
        if (mode == QLatin1String("garbage")) {
            socket->sendBinaryMessage("this is no json" + END);
        } else if (mode == QLatin1String("unknown-type")) {
            socket->sendBinaryMessage(R"({"type":"invalid","data":{}})" + END);
        } else if (mode == QLatin1String("oversized")) {
            socket->sendBinaryMessage(QByteArray(MAX + 1, ' '));
        } else if (mode == QLatin1String("accumulated")) {
            // Each fits; together they pass the limit without an end byte.
            socket->sendBinaryMessage(QByteArray(MAX / 2, ' '));
            socket->sendBinaryMessage(QByteArray(MAX / 2, ' '));
            socket->sendBinaryMessage(QByteArray(1, ' '));
        } else if (mode == QLatin1String("first-message")) {
            // Shows the token and waits to be told the back end's state.
        } else {
            // Admitted by mistake: try to drive the VPN.
            socket->sendBinaryMessage(R"({"type":"stop-vpn","data":{}})" + END);
        }
    });
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return app.exec();
}
