/*
 * Implements the part shared by messages to the front ends: the connection parameters and the id,
 * and their JSON form. A message created here draws a fresh id from the process-wide counter,
 * while one read from JSON keeps the id it arrived with. Both constructors pass the parameters
 * through orNull(), which is why toJsonMessage() can dereference them unchecked.
 */
#include "vpnfrontendmessage.h"

#include "messaging/frontendmessagefactory.h"
#include "messaging/jsonid.h"
#include "model/connectionparameters.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"

const QString VpnFrontendMessage::JSONKEY_PARAMETERS = QStringLiteral("parameters");
const QString VpnFrontendMessage::JSONKEY_ID = QStringLiteral("id");

unsigned long long VpnFrontendMessage::globalEventId = 0;

namespace {
// Every message carries parameters; the null member stands in for none, so
// that no reader of a message meets an empty pointer.
QSharedPointer<ConnectionParameters> orNull(QSharedPointer<ConnectionParameters> parameters)
{
    if (parameters.isNull()) {
        return QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create());
    }
    return parameters;
}
} // namespace

VpnFrontendMessage::VpnFrontendMessage(QSharedPointer<ConnectionParameters> parameters)
    : m_parameters(orNull(std::move(parameters)))
    , m_id(generateEventId())
{
}

VpnFrontendMessage::VpnFrontendMessage(QSharedPointer<ConnectionParameters> parameters, unsigned long long id)
    : m_parameters(orNull(std::move(parameters)))
    , m_id(id)
{
}

unsigned long long VpnFrontendMessage::generateEventId()
{
    // Post-increment: the first message gets 0, the next 1.
    return globalEventId++;
}

void VpnFrontendMessage::toJsonMessage(QJsonObject& json) const
{
    json.insert(JSONKEY_PARAMETERS, m_parameters->toJsonMessage());
    // Written as text, since a double holds whole numbers exactly only up to 2^53, less than the
    // id type can reach.
    json.insert(JSONKEY_ID, JsonId::write(m_id));
}

VpnFrontendMessage VpnFrontendMessage::fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory)
{
    if (!json.contains(JSONKEY_PARAMETERS) || !json.contains(JSONKEY_ID)) {
        throw JsonMessageException();
    }
    const unsigned long long id = JsonId::read(json, JSONKEY_ID);
    // Anything but an object reads as the empty object: the null parameters.
    const QSharedPointer<ConnectionParameters> parameters
        = factory.createConnectionParameters(json.value(JSONKEY_PARAMETERS).toObject());
    // The two-argument constructor leaves this process's counter untouched.
    return VpnFrontendMessage(parameters, id);
}
