/*
 * Listens to the frame signals of both transport ends and writes each frame to a trace file. A
 * frame passes through withoutPassword, which decodes it, lets blankPasswords walk its data and
 * encodes it again only if something was blanked; recordMessage then picks one of three layouts
 * and flushes. The two signals share one file and stream, so frames stand in the order in which
 * they were emitted.
 */
#include "recordmessages.h"

#include "messaging/jsonprotomessagesender.h"
#include "messaging/serializingclientimpl.h"
#include "messaging/serializingserverimpl.h"

#include <QDebug>
#include <QJsonArray>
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
        // Nothing is connected on this path, and recordMessage also tests for an open file, so
        // direct calls do nothing either.
        return;
    }
    m_file.setPermissions(ownerOnly);
    m_backendWriter = [this](const QByteArray& frame) { recordMessage(QStringLiteral("B"), frame); };
    m_frontendWriter = [this](const QByteArray& frame) { recordMessage(QStringLiteral("F"), frame); };
    // A direct connection runs the writer inside the emit, so the frame is on file before the
    // emitting call goes on.
    QObject::connect(server, &SerializingServerImpl::sendMessageToClient, server, m_backendWriter,
                     Qt::DirectConnection);
    QObject::connect(client, &SerializingClientImpl::sendMessageToServer, client, m_frontendWriter,
                     Qt::DirectConnection);
}

RecordMessages::~RecordMessages()
{
    // The stream holds text of its own, which must reach the file while that is still open.
    m_stream.flush();
    m_file.close();
}

namespace {
// Blanks every "password" member at any depth: connection preferences and
// other nested records may carry one of their own. True when one was found.
bool blankPasswords(QJsonValue& value)
{
    bool found = false;
    if (value.isObject()) {
        // This is a copy: changes to it do not reach the caller's value until it is assigned back
        // below.
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member.key() == PASSWORD_KEY) {
                member.value() = QString();
                found = true;
            } else {
                QJsonValue inner = member.value();
                // The recursion changes only the local copy, so a blanked value has to be stored
                // in its parent again, at each level up to the data itself.
                if (blankPasswords(inner)) {
                    member.value() = inner;
                    found = true;
                }
            }
        }
        if (found) {
            value = object;
        }
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue inner = array.at(i);
            if (blankPasswords(inner)) {
                array.replace(i, inner);
                found = true;
            }
        }
        if (found) {
            value = array;
        }
    }
    return found;
}
} // namespace

QByteArray RecordMessages::withoutPassword(const QByteArray& frame)
{
    // A frame without its end byte is not parsed, and is returned as it came.
    if (frame.isEmpty() || frame.back() != JsonProtoMessageSender::FINAL_CHAR) {
        return frame;
    }
    // The end byte belongs to the framing and not to the JSON text, so it is cut off before
    // parsing and appended again below.
    const QJsonDocument document = QJsonDocument::fromJson(frame.first(frame.size() - 1));
    if (!document.isObject()) {
        return frame;
    }
    QJsonObject envelope = document.object();
    QJsonValue data = envelope.value(DATA_KEY);
    // With nothing blanked the original bytes are returned, so the trace keeps their exact
    // spelling instead of a re-encoded one.
    if (!blankPasswords(data)) {
        return frame;
    }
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
    // For direction "B" and a frame of {} plus its end byte, this writes sendB( R"({})" ); and a
    // line feed. A complete frame with a line feed inside is written as "B:" and its text, end
    // byte included. An incomplete one is written bare, with no direction.
    if (complete && !cleaned.contains('\n')) {
        m_stream << "send" << direction << OPENER << QString::fromUtf8(cleaned.first(cleaned.size() - 1)) << CLOSER;
    } else if (complete) {
        m_stream << direction << ":" << QString::fromUtf8(cleaned);
    } else {
        m_stream << QString::fromUtf8(cleaned);
    }
    m_stream.flush();
}
