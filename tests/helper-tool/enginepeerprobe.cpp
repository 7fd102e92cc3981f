// The application's engine listeners, run as an ordinary user from a fake
// bundle (as Contents/MacOS/Brellwick), so that the engines it starts
// through the set-uid tool act as root, as in the product. Commands on
// standard input, one per line, fields separated by tabs:
//   listen            a new listener for a new engine; prints "port <n>"
//   listen2           a second listener for the same engine; prints "port2 <n>"
//   start <args...>   starts the tool with these arguments ("@port" and
//                     "@port2" stand for the two ports) without its caller
//                     proof yet; prints "engine <pid>"
//   proof             writes the caller proof to the engine's tool
//   stop              kills the engine and drops the listeners; prints "stopped"
//   longest           prints "longest <ms>": the longest the event loop was
//                     held since the last start (a 20 ms ticker's widest gap)
// and reports on standard output:
//   accepted <n> <ms> listener n took a connection, <ms> after the start
//                     (on the first one, the probe then asks openvpn for
//                     its process id)
//   line <n> <text>   a line received on listener n
//   log <text>        a message the application logged

#include "engines/openvpn/enginelistener.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixsecuritycheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void logToStdout(QtMsgType, const QMessageLogContext&, const QString& message)
{
    say("log " + message.toUtf8());
}

// The widest gap between the ticks of a 20 ms timer: how long the event
// loop was held.
class Ticker
{
public:
    Ticker()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
        });
        m_timer.start(20);
        m_sinceTick.start();
    }
    void reset()
    {
        m_longest = 0;
        m_sinceTick.restart();
    }
    qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

QElapsedTimer sinceStart;

struct Run
{
    std::unique_ptr<QProcess> engine = std::make_unique<QProcess>();
    std::unique_ptr<EngineListener> first;
    std::unique_ptr<EngineListener> second;

    // The listeners go before the engine they watch.
    void reset()
    {
        first.reset();
        second.reset();
        engine = std::make_unique<QProcess>();
    }
};

std::unique_ptr<EngineListener> makeListener(QProcess& engine, int number)
{
    auto listener = std::make_unique<EngineListener>(
        engine, QStringLiteral("Refused a connection that is not from the started engine: "));
    EngineListener* const self = listener.get();
    listener->setLineHandler([number](QByteArray& line) { say("line " + QByteArray::number(number) + ' ' + line); },
                             QStringLiteral("line too long"));
    QObject::connect(self, &EngineListener::accepted, self, [self, number] {
        say("accepted " + QByteArray::number(number) + ' ' + QByteArray::number(sinceStart.elapsed()));
        if (number == 1) {
            self->connection()->write("pid\n");
        }
    });
    listener->listen();
    return listener;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(logToStdout);
    Run run;
    Ticker ticker;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, qsizetype(got));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = pending.left(end).split('\t');
            pending.remove(0, end + 1);
            const QByteArray command = fields.first();
            if (command == "listen") {
                run.reset();
                run.first = makeListener(*run.engine, 1);
                say("port " + QByteArray::number(run.first->port()));
            } else if (command == "listen2") {
                run.second = makeListener(*run.engine, 2);
                say("port2 " + QByteArray::number(run.second->port()));
            } else if (command == "start") {
                QStringList arguments;
                for (const QByteArray& field : fields.mid(1)) {
                    arguments << (field == "@port"    ? QString::number(run.first->port())
                                  : field == "@port2" ? QString::number(run.second->port())
                                                      : QString::fromUtf8(field));
                }
                sinceStart.start();
                ticker.reset();
                run.engine->start(Kalvix::programPath(), arguments, QIODevice::ReadWrite);
                run.engine->waitForStarted();
                say("engine " + QByteArray::number(run.engine->processId()));
            } else if (command == "proof") {
                run.engine->write(KalvixSecurityCheck::challengeFor(QDateTime::currentMSecsSinceEpoch()));
            } else if (command == "longest") {
                say("longest " + QByteArray::number(ticker.longest()));
            } else if (command == "stop") {
                run.reset();
                say("stopped");
            }
        }
    });
    return QCoreApplication::exec();
}
