// Runs the local peer check as an ordinary user, the way the application
// runs: drops to nobody, listens on 127.0.0.1 and prints "port <n>"; then
// for each process id read from standard input, takes the next connection
// and prints "held", "refused <reason>" or "ask the tool".

#include "engines/openvpn/localpeercheck.h"

#include <QCoreApplication>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <grp.h>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        std::printf("cannot become nobody\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        std::printf("cannot listen\n");
        return 1;
    }
    std::printf("port %d\n", int(server.serverPort()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const qint64 pid = std::stoll(line);
        if (!server.waitForNewConnection(15000)) {
            std::printf("no connection\n");
        } else {
            QScopedPointer<QTcpSocket> connection(server.nextPendingConnection());
            const LocalPeerCheck::Judgement judgement = LocalPeerCheck::check(*connection, pid);
            switch (judgement.verdict) {
            case LocalPeerCheck::Verdict::Held:
                std::printf("held\n");
                break;
            case LocalPeerCheck::Verdict::NotHeld:
                std::printf("refused %s\n", qPrintable(judgement.reason));
                break;
            case LocalPeerCheck::Verdict::AskTheTool:
                std::printf("ask the tool\n");
                break;
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
