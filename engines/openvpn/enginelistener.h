#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class EnginePeerQuery;
class QProcess;
class QTcpServer;
class QTcpSocket;

// One port on 127.0.0.1 that a tunnel program started by the application
// connects back to (the management port of openvpn, each command port of
// openconnect). Anybody on the machine may connect to 127.0.0.1, and the
// connection steers the tunnel: it takes one connection at a time, only
// while the program runs and only from that very process, the one our start
// created (LocalPeerCheck, or the helper tool where only root may look into
// it). Anything refused is closed, logged, and leaves no trace, and the
// program's own connection after it is still taken. What the program sends
// is framed into lines for the owner, or read and dropped where nothing is
// expected.
//
// Any local user may also flood the port. So connections are taken a
// bounded batch per pass of the event loop and judged together, at a cost
// that does not grow with the sockets of the machine, with at most one
// question to the tool open at a time for all that wait on it; while the
// tool's queue is full, the rest wait in the kernel's, and none of them is
// refused for being late. Refusals are logged up to a number per run, and
// counted beyond it.
class EngineListener : public QObject
{
    Q_OBJECT

public:
    // The program's lines are far shorter; a peer that sends more without
    // a line feed is not followed further than this.
    static constexpr qsizetype MAX_LINE_LENGTH = 1024 * 1024;
    // Connections taken in per pass of the event loop.
    static constexpr int BATCH = 64;
    // Connections waiting for the tool's next question at most (its open
    // question may be about as many more).
    static constexpr qsizetype MAX_UNDECIDED = 128;
    // The kernel's queue of connections not yet taken in: a burst of other
    // users' connections leaves room for the program's.
    static constexpr int LISTEN_BACKLOG = 4096;
    // Refusals logged one by one in a run; the rest are counted.
    static constexpr int LOGGED_REFUSALS = 10;

    // `engine` is the started program, which the owner keeps. A connection
    // from another process is refused with `strangerText` and the reason.
    EngineListener(const QProcess& engine, QString strangerText);
    ~EngineListener() override;

    // Listens on an ephemeral port, unless it already does.
    void listen();
    // Nobody is to connect any more; the connection stays, and connections
    // still waiting for judgement are closed.
    void close();
    // The port the program is told to connect to; 0 while not listening.
    quint16 port() const;
    // The accepted connection; null before one and after its close.
    QTcpSocket* connection() const { return m_connection; }

    // A further reason to refuse a connection of the program (empty for
    // none), asked after the program and the current connection are
    // checked and before the peer is.
    void setRefusal(std::function<QString()> refusal) { m_refusal = std::move(refusal); }
    // Every line the program sends, without its line feed and trimmed;
    // `tooLongText` begins the warning for a line over MAX_LINE_LENGTH.
    // Without a handler the input is read and dropped.
    void setLineHandler(std::function<void(QByteArray& line)> handler, QString tooLongText);

signals:
    // The program's connection was taken; emitted once it is the current
    // one and before any line that came with it is handled.
    void accepted();
    // The current connection has ended; it is dropped right after.
    void closed();

private:
    void scheduleTaking();
    // Takes in and judges the next batch of connections.
    void takeBatch();
    // Asks the tool about the connections that wait for it, unless a
    // question is open.
    void askTheTool();
    // Why the program may not have a connection now; empty when it may.
    QString refusalNow() const;
    void toolAnswered(const QList<bool>& held, const QString& reason);
    // Takes the connection, or refuses it when a reason came up meanwhile.
    void takeUnlessRefused(QTcpSocket* connection);
    void take(QTcpSocket* connection);
    void refuse(QTcpSocket* connection, const QString& why);
    void logUncountedRefusals();
    void read();
    void connectionClosed();

    const QProcess& m_engine;
    QString m_strangerText;
    QTcpServer* m_server;
    QTcpSocket* m_connection = nullptr;
    // Connections that wait, unread, for the tool's next question, and those
    // its open question is about; in the order they came.
    QList<QTcpSocket*> m_undecided;
    QList<QTcpSocket*> m_asked;
    EnginePeerQuery* m_query = nullptr;
    bool m_takingScheduled = false;
    int m_refusals = 0;
    std::function<QString()> m_refusal;
    std::function<void(QByteArray&)> m_lineHandler;
    QString m_tooLongText;
    QByteArray m_buffer;
    // Set while the rest of an overlong line is being skipped.
    bool m_skippingLine = false;
};
