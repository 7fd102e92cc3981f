// A front end in a process of its own for the end-to-end tests: connects to
// the back end's WebSocket transport on 127.0.0.1 at the port given, sends
// the start request read from the file given, and writes every message it
// receives to standard output, one line each: the operation, a blank, the
// message's JSON. A line "stop" on standard input asks the back end to
// stop; "quit" ends the probe.
//
// Like every front end, it keeps the server list the back end sends in the
// process-wide holders (through the application's own windowless front
// end), and reads the start request only once the list names the request's
// site: a connection preference is read against that list, so a request
// read before it would name no site at all.

#include "app/daemonvpnfrontend.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recorders.h"
#include "messaging/startvpnmessage.h"
#include "messaging/websocketclientimpl.h"
#include "model/serversitedetailslistsholder.h"
#include "support/testsupport.h"
#include "web/whatismylocation.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::applyApplicationIdentity();
    if (argc != 3) {
        std::fprintf(stderr, "usage: frontendprobe <port> <start-request.json>\n");
        return 2;
    }
    const unsigned short port = static_cast<unsigned short>(QByteArray(argv[1]).toUShort());
    QFile requestFile(QString::fromLocal8Bit(argv[2]));
    if (port == 0 || !requestFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bad arguments\n");
        return 2;
    }
    const QJsonObject requestJson = QJsonDocument::fromJson(requestFile.readAll()).object();
    const QString siteId = requestJson.value("parameters").toObject().value("serversite").toString();

    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    WebSocketClientImpl client(frontendFactory, backendFactory, QHostAddress::LocalHost, port, 20000,
                               QWebSocketServer::NonSecureMode);
    // Its location look-up goes nowhere.
    QNetworkAccessManager network;
    WhatIsMyLocation location(&network, "Halvoren", SemVer("1.0.0"), "https://127.0.0.1:1/");
    client.getFrontendDispatcher().add(QSharedPointer<DaemonVpnFrontend>::create(location));
    QSharedPointer<RecordingFrontend> gui(new RecordingFrontend);
    bool sent = false;
    gui->onCall = [&](const QString& operation) {
        const QByteArray line = operation.toUtf8() + ' '
            + QJsonDocument(gui->calls.last().data).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        // The daemon front end, attached first, has the list by now.
        if (!sent
            && !ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()
                    ->getServerSiteDetailsList()
                    .getServerSiteById(siteId)
                    .getId()
                    .isEmpty()) {
            sent = true;
            client.getBackend().startVPN(StartVpnMessage::fromJsonMessage(backendFactory, requestJson));
        }
    };
    client.getFrontendDispatcher().add(gui);
    QObject::connect(&client, &WebSocketClientImpl::connected, &app, [] {
        std::fputs("probe connected\n", stdout);
        std::fflush(stdout);
    });
    QObject::connect(&client, &WebSocketClientImpl::errorReceived, &app, [](int) { QCoreApplication::exit(3); });
    QObject::connect(&client, &WebSocketClientImpl::disconnected, &app, [] { QCoreApplication::exit(4); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        const QByteArray text(buffer, int(n));
        if (text.contains("stop"))
            client.getBackend().stopVPN();
        if (text.contains("quit"))
            QCoreApplication::exit(0);
    });
    client.connect();
    return app.exec();
}
