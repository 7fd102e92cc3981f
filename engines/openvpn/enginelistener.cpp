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
    // The server stops taking connections from the kernel at this many not
    // yet handed out, and goes on when they are: one batch per pass.
    m_server->setMaxPendingConnections(BATCH);
    m_server->setListenBacklogSize(LISTEN_BACKLOG);
    connect(m_server, &QTcpServer::newConnection, this, &EngineListener::scheduleTaking);
}

EngineListener::~EngineListener()
{
    delete m_query;
    // The server and its connections may still be inside a signal.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->deleteLater();
    }
    for (QTcpSocket* waiting : std::as_const(m_asked) + std::as_const(m_undecided)) {
        waiting->abort();
    }
    logUncountedRefusals();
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
    // Connections the server still holds go with it.
    m_server->close();
    delete m_query;
    m_query = nullptr;
    for (QTcpSocket* waiting : std::exchange(m_asked, {}) + std::exchange(m_undecided, {})) {
        refuse(waiting, QStringLiteral("Closed a connection that came too late, the listener is closed"));
    }
    logUncountedRefusals();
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
    // Another user may send connections without end: the log keeps the
    // first of a run, and the number of the rest.
    if (++m_refusals <= LOGGED_REFUSALS) {
        qWarning().noquote() << why;
    }
    connection->abort();
    connection->deleteLater();
}

void EngineListener::logUncountedRefusals()
{
    if (m_refusals > LOGGED_REFUSALS) {
        qWarning("Refused %d more connections, not logged one by one", m_refusals - LOGGED_REFUSALS);
    }
    m_refusals = 0;
}

void EngineListener::scheduleTaking()
{
    if (m_takingScheduled) {
        return;
    }
    m_takingScheduled = true;
    QMetaObject::invokeMethod(this, &EngineListener::takeBatch, Qt::QueuedConnection);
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

void EngineListener::takeBatch()
{
    m_takingScheduled = false;
    // While the tool's queue is full, the rest wait in the kernel's; they
    // are taken in once the tool has answered.
    QList<QTcpSocket*> batch;
    while (batch.size() < BATCH && m_undecided.size() + batch.size() < MAX_UNDECIDED) {
        QTcpSocket* const incoming = m_server->nextPendingConnection();
        if (!incoming) {
            break;
        }
        batch.append(incoming);
    }
    if (batch.size() == BATCH && m_server->hasPendingConnections()) {
        scheduleTaking();
    }
    if (batch.isEmpty()) {
        return;
    }
    // A refused connection leaves no trace: the buffer, the owner's state
    // and its events belong to the accepted one.
    const QString why = refusalNow();
    if (!why.isEmpty()) {
        for (QTcpSocket* incoming : std::as_const(batch)) {
            refuse(incoming, why);
        }
        return;
    }
    const QList<const QAbstractSocket*> judged(batch.cbegin(), batch.cend());
    const QList<LocalPeerCheck::Judgement> judgements = LocalPeerCheck::check(judged, m_engine.processId());
    for (qsizetype i = 0; i < batch.size(); ++i) {
        switch (judgements.at(i).verdict) {
        case LocalPeerCheck::Verdict::Held:
            takeUnlessRefused(batch.at(i));
            break;
        case LocalPeerCheck::Verdict::NotHeld:
            refuse(batch.at(i), m_strangerText + judgements.at(i).reason);
            break;
        case LocalPeerCheck::Verdict::AskTheTool:
            // It waits, unread, for the tool's answer.
            m_undecided.append(batch.at(i));
            break;
        }
    }
    askTheTool();
}

void EngineListener::askTheTool()
{
    if (m_query || m_undecided.isEmpty()) {
        return;
    }
    m_asked = std::exchange(m_undecided, {});
    const QList<const QAbstractSocket*> asked(m_asked.cbegin(), m_asked.cend());
    m_query = new EnginePeerQuery(LocalPeerCheck::toolArguments(asked, m_engine.processId()), asked.size());
    connect(m_query, &EnginePeerQuery::answered, this, &EngineListener::toolAnswered);
    m_query->start();
}

void EngineListener::toolAnswered(const QList<bool>& held, const QString& reason)
{
    m_query->deleteLater();
    m_query = nullptr;
    const QList<QTcpSocket*> asked = std::exchange(m_asked, {});
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (held.value(i)) {
            takeUnlessRefused(asked.at(i));
        } else {
            refuse(asked.at(i), m_strangerText + reason);
        }
    }
    askTheTool();
    // Taking may have stopped while the tool's queue was full.
    if (m_server->hasPendingConnections()) {
        scheduleTaking();
    }
}

void EngineListener::takeUnlessRefused(QTcpSocket* candidate)
{
    // Things may have changed since it came.
    QString why = refusalNow();
    if (why.isEmpty() && candidate->state() != QAbstractSocket::ConnectedState) {
        why = m_strangerText + QStringLiteral("the connection is already closed");
    }
    if (why.isEmpty()) {
        take(candidate);
    } else {
        refuse(candidate, why);
    }
}

void EngineListener::take(QTcpSocket* incoming)
{
    // Only for the one taken: every other connection is counted as refused.
    qDebug() << "connectionAccepted";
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
