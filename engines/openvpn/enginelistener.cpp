#include "enginelistener.h"

#include "enginepeerquery.h"
#include "localpeercheck.h"
#include "quickack.h"

#include <QDebug>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace {

const QHostAddress LISTEN_ADDRESS = QHostAddress(QHostAddress::LocalHost);

} // namespace

EngineListener::EngineListener(const QProcess& engine, QString strangerText)
    : m_engine(engine)
    , m_strangerText(std::move(strangerText))
    , m_server(new QTcpServer)
{
    connect(m_server, &QTcpServer::newConnection, this, &EngineListener::acceptPending);
}

EngineListener::~EngineListener()
{
    delete m_query;
    // The server and its connections may still be inside a signal.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->deleteLater();
    }
    for (QTcpSocket* waiting : std::as_const(m_waiting)) {
        waiting->abort();
    }
    m_server->disconnect(this);
    m_server->close();
    m_server->deleteLater();
}

void EngineListener::listen()
{
    if (m_server->isListening()) {
        return;
    }
    if (m_server->listen(LISTEN_ADDRESS, 0)) {
        qDebug("Server listening on %s:%d", qPrintable(LISTEN_ADDRESS.toString()), int(m_server->serverPort()));
    } else {
        qDebug("Could not bind to ephemeral port on listen address %s: %s", qPrintable(LISTEN_ADDRESS.toString()),
               qPrintable(m_server->errorString()));
    }
}

void EngineListener::close()
{
    m_server->close();
    delete m_query;
    m_query = nullptr;
    for (QTcpSocket* waiting : std::exchange(m_waiting, {})) {
        refuse(waiting, QStringLiteral("Closed a connection that came too late, the listener is closed"));
    }
}

quint16 EngineListener::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

void EngineListener::setLineHandler(std::function<void(QByteArray&)> handler, QString tooLongText)
{
    m_lineHandler = std::move(handler);
    m_tooLongText = std::move(tooLongText);
}

void EngineListener::refuse(QTcpSocket* connection, const QString& why)
{
    qWarning().noquote() << why;
    connection->abort();
    connection->deleteLater();
}

void EngineListener::acceptPending()
{
    while (QTcpSocket* incoming = m_server->nextPendingConnection()) {
        qDebug() << "connectionAccepted";
        m_waiting.append(incoming);
    }
    judgeWaiting();
}

QString EngineListener::refusalNow() const
{
    if (m_engine.state() == QProcess::NotRunning) {
        return QStringLiteral("I don't expect a connection just yet! Go away and leave me alone!");
    }
    if (m_connection && m_connection->isOpen()) {
        return QStringLiteral("I am already busy managing a connection! Go away and leave me alone!");
    }
    return m_refusal ? m_refusal() : QString();
}

void EngineListener::judgeWaiting()
{
    // A refused connection leaves no trace: the buffer, the owner's state
    // and its events belong to the accepted one.
    while (!m_query && !m_waiting.isEmpty()) {
        QTcpSocket* const candidate = m_waiting.first();
        const QString why = refusalNow();
        if (!why.isEmpty()) {
            m_waiting.removeFirst();
            refuse(candidate, why);
            continue;
        }
        QString reason;
        switch (LocalPeerCheck::check(*candidate, m_engine.processId(), &reason)) {
        case LocalPeerCheck::Verdict::Held:
            m_waiting.removeFirst();
            take(candidate);
            break;
        case LocalPeerCheck::Verdict::NotHeld:
            m_waiting.removeFirst();
            refuse(candidate, m_strangerText + reason);
            break;
        case LocalPeerCheck::Verdict::AskTheTool:
            // Later connections wait, unread, for this answer.
            m_query = new EnginePeerQuery(LocalPeerCheck::toolArguments(*candidate, m_engine.processId()));
            connect(m_query, &EnginePeerQuery::answered, this, &EngineListener::toolAnswered);
            m_query->start();
            return;
        }
    }
}

void EngineListener::toolAnswered(bool held, const QString& reason)
{
    m_query->deleteLater();
    m_query = nullptr;
    QTcpSocket* const candidate = m_waiting.takeFirst();
    // Things may have changed while the tool was asked.
    QString why = refusalNow();
    if (why.isEmpty() && !held) {
        why = m_strangerText + reason;
    }
    if (why.isEmpty() && candidate->state() != QAbstractSocket::ConnectedState) {
        why = m_strangerText + QStringLiteral("the connection is already closed");
    }
    if (why.isEmpty()) {
        take(candidate);
    } else {
        refuse(candidate, why);
    }
    judgeWaiting();
}

void EngineListener::take(QTcpSocket* incoming)
{
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->deleteLater();
    }
    m_buffer.clear();
    m_skippingLine = false;
    m_connection = incoming;
    connect(incoming, &QTcpSocket::readyRead, this, &EngineListener::read);
    connect(incoming, &QTcpSocket::disconnected, this, &EngineListener::connectionClosed);
    emit accepted();
    // Lines may have come with the connection.
    if (m_connection == incoming && incoming->bytesAvailable() > 0) {
        read();
    }
}

void EngineListener::connectionClosed()
{
    QTcpSocket* const connection = m_connection;
    emit closed();
    if (connection) {
        connection->disconnect(this);
        connection->close();
        connection->deleteLater();
    }
    if (m_connection == connection) {
        m_connection = nullptr;
    }
}

void EngineListener::read()
{
    QTcpSocket* const connection = m_connection;
    if (!connection) {
        return;
    }
    // Every read is acknowledged at once, so that the program's next line
    // does not wait for our delayed acknowledgement.
    if (!m_lineHandler) {
        QuickAck::acknowledgeAtOnce(connection->socketDescriptor());
        // Nothing is expected here: read and dropped.
        while (connection->bytesAvailable() > 0) {
            connection->readAll();
        }
        return;
    }
    // Bytes that arrive while a handler waits in a nested event loop bring
    // no readyRead of their own: read until nothing is left.
    do {
        QuickAck::acknowledgeAtOnce(connection->socketDescriptor());
        m_buffer += connection->readAll();
        for (;;) {
            const qsizetype lineFeed = m_buffer.indexOf('\n');
            if (lineFeed < 0) {
                break;
            }
            QByteArray line = m_buffer.left(lineFeed).trimmed();
            m_buffer.remove(0, lineFeed + 1);
            if (m_skippingLine) {
                m_skippingLine = false;
                continue;
            }
            m_lineHandler(line);
            // A handler may have ended the connection meanwhile.
            if (m_connection != connection) {
                return;
            }
        }
        if (m_buffer.size() > MAX_LINE_LENGTH) {
            qWarning().noquote() << m_tooLongText << MAX_LINE_LENGTH << "bytes, skipped";
            m_buffer.clear();
            m_skippingLine = true;
        }
    } while (connection->bytesAvailable() > 0);
}
