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
// it). Connections wait their turn, unread, while one is being judged;
// anything refused is closed, logged, and leaves no trace, and the
// program's own connection after it is still taken. What the program sends
// is framed into lines for the owner, or read and dropped where nothing is
// expected.
class EngineListener : public QObject
{
    Q_OBJECT

public:
    // The program's lines are far shorter; a peer that sends more without
    // a line feed is not followed further than this.
    static constexpr qsizetype MAX_LINE_LENGTH = 1024 * 1024;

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
    void acceptPending();
    // Judges the waiting connections in turn, until one waits for the tool.
    void judgeWaiting();
    // Why the program may not have a connection now; empty when it may.
    QString refusalNow() const;
    void toolAnswered(bool held, const QString& reason);
    void take(QTcpSocket* connection);
    void refuse(QTcpSocket* connection, const QString& why);
    void read();
    void connectionClosed();

    const QProcess& m_engine;
    QString m_strangerText;
    QTcpServer* m_server;
    QTcpSocket* m_connection = nullptr;
    // Connections not yet judged, in the order they came; the first one
    // may be the subject of the tool's open question.
    QList<QTcpSocket*> m_waiting;
    EnginePeerQuery* m_query = nullptr;
    std::function<QString()> m_refusal;
    std::function<void(QByteArray&)> m_lineHandler;
    QString m_tooLongText;
    QByteArray m_buffer;
    // Set while the rest of an overlong line is being skipped.
    bool m_skippingLine = false;
};
