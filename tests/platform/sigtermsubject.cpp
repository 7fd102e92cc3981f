// A program that holds the application's signal handler the way the back
// end does (the platform layer installs it and hands it to the tunnel's
// handler list), for the handler's tests. It reads HALVOREN_SIGNAL_RECORD
// (a file) from its environment.
//
//   subject [--openvpn running|ended|failed] [--delete-self]
//       installs the handler; with --openvpn starts a stand-in OpenVPN
//       process ("sleep 300") and tells the handler list that it started
//       and, for ended or failed, that it ended or failed to start; with
//       --delete-self removes its own executable; then prints
//       "ready <pid of the stand-in or 0>" and waits for a signal.
//   subject --cleanup
//       what the handler replaces the program with: records its argument
//       vector (NUL-separated) and, when HALVOREN_SIGNAL_REAP is set, how
//       its first child ended ("reaped <pid> signal <n>"), then ends.

#include "engines/openvpn/handlerlist.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int cleanup(int argc, char** argv)
{
    QByteArray record;
    for (int i = 0; i < argc; ++i)
        record += QByteArray(argv[i]) + '\0';
    record += '\n';
    if (qEnvironmentVariableIsSet("HALVOREN_SIGNAL_REAP")) {
        ::alarm(60); // a child that was not killed would keep us here
        int status = 0;
        const pid_t child = ::waitpid(-1, &status, 0);
        record += "reaped " + QByteArray::number(child) + " signal "
            + QByteArray::number(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + '\n';
    }
    QFile file(qEnvironmentVariable("HALVOREN_SIGNAL_RECORD"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(record) != record.size())
        return 2;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--cleanup")
        return cleanup(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    MacOSXAbstractionImpl os;
    os.setSigTermHandler();
    HandlerList handler;
    os.addHandlers(handler);

    QProcess openVpn;
    const QString mode = arguments.indexOf("--openvpn") > 0 ? arguments.value(arguments.indexOf("--openvpn") + 1)
                                                            : QString();
    if (!mode.isEmpty()) {
        openVpn.start("sleep", {"300"});
        if (!openVpn.waitForStarted(30000))
            return 3;
        handler.onOpenVpnStarted(&openVpn);
        if (mode == "ended") {
            openVpn.kill();
            openVpn.waitForFinished(30000);
            handler.onOpenVpnTerminated();
        } else if (mode == "failed") {
            handler.onOpenVpnFailedToStart();
        }
    }
    if (arguments.contains("--delete-self") && !QFile::remove(QCoreApplication::applicationFilePath()))
        return 4;

    const qint64 pid = openVpn.state() == QProcess::Running ? openVpn.processId() : 0;
    std::printf("ready %lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    while (true)
        ::pause();
}
