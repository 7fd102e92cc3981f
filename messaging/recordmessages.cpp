#include "recordmessages.h"

#include "messaging/jsonprotomessagesender.h"
#include "messaging/serializingclientimpl.h"
#include "messaging/serializingserverimpl.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString PASSWORD_KEY = QStringLiteral("password");
const QString DATA_KEY = QStringLiteral("data");
const QString OPENER = QStringLiteral("( R\"(");
const QString CLOSER = QStringLiteral(")\" );\n");
} // namespace

RecordMessages::RecordMessages(const SerializingServerImpl* server, SerializingClientImpl* client,
                               const QString& file)
    : m_file(file)
    , m_stream(&m_file)
{
    qInfo().noquote() << "Recording messages to file" << file;
    // Created owner-only: the trace holds the account name and what the
    // user did.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate, ownerOnly)) {
        qWarning() << "Can not open log file";
        return;
    }
    m_file.setPermissions(ownerOnly);
    m_backendWriter = [this](const QByteArray& frame) { recordMessage(QStringLiteral("B"), frame); };
    m_frontendWriter = [this](const QByteArray& frame) { recordMessage(QStringLiteral("F"), frame); };
    QObject::connect(server, &SerializingServerImpl::sendMessageToClient, server, m_backendWriter,
                     Qt::DirectConnection);
    QObject::connect(client, &SerializingClientImpl::sendMessageToServer, client, m_frontendWriter,
                     Qt::DirectConnection);
}

RecordMessages::~RecordMessages()
{
    m_stream.flush();
    m_file.close();
}

QByteArray RecordMessages::withoutPassword(const QByteArray& frame)
{
    if (frame.isEmpty() || frame.back() != JsonProtoMessageSender::FINAL_CHAR) {
        return frame;
    }
    const QJsonDocument document = QJsonDocument::fromJson(frame.first(frame.size() - 1));
    if (!document.isObject()) {
        return frame;
    }
    QJsonObject envelope = document.object();
    QJsonObject data = envelope.value(DATA_KEY).toObject();
    if (!data.contains(PASSWORD_KEY)) {
        return frame;
    }
    data.insert(PASSWORD_KEY, QString());
    envelope.insert(DATA_KEY, data);
    QByteArray cleaned = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    cleaned.append(JsonProtoMessageSender::FINAL_CHAR);
    return cleaned;
}

void RecordMessages::recordMessage(const QString& direction, const QByteArray& frame)
{
    if (!m_file.isOpen()) {
        return;
    }
    const QByteArray cleaned = withoutPassword(frame);
    const bool complete = !cleaned.isEmpty() && cleaned.back() == JsonProtoMessageSender::FINAL_CHAR;
    if (complete && !cleaned.contains('\n')) {
        m_stream << "send" << direction << OPENER << QString::fromUtf8(cleaned.first(cleaned.size() - 1)) << CLOSER;
    } else if (complete) {
        m_stream << direction << ":" << QString::fromUtf8(cleaned);
    } else {
        m_stream << QString::fromUtf8(cleaned);
    }
    m_stream.flush();
}
