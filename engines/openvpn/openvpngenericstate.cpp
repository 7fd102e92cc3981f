/*
 * Converts a state notification line into a value and, later, hands that value to the reaction for
 * its state. fromStateLine() maps the name in the line to a subclass whose constructor pairs name
 * and number; the result is returned as the plain base type, so the number is what tells the
 * states apart from then on. dispatch() switches on that number and wraps the value in the
 * matching subclass again, which selects the on() overload.
 */
#include "openvpngenericstate.h"

#include <QList>

namespace {
const QString EMPTY = QStringLiteral("");
}

OpenVpnGenericState::OpenVpnGenericState(const QString& name, OpenVpnState state, const QString& cause,
                                         QString localIp, QString remoteIp)
    : m_name(name)
    , m_state(state)
    , m_cause(cause)
    , m_localIp(std::move(localIp))
    , m_remoteIp(std::move(remoteIp))
{
}

OpenVpnGenericState::OpenVpnGenericState(const QString& name, OpenVpnState state)
    : OpenVpnGenericState(name, state, EMPTY, EMPTY, EMPTY)
{
}

// The four-argument arg() substitutes in one pass, so a "%2" inside a cause is printed as it is.
QString OpenVpnGenericState::toString() const
{
    return QStringLiteral("%1[cause=%2,localIp=%3,remoteIp=%4]").arg(m_name, m_cause, m_localIp, m_remoteIp);
}

// For ">STATE:1700000000,CONNECTED,SUCCESS,a,b" the text after the first colon splits into five
// fields: field(2) is the name, field(3) the cause, a and b the two addresses. Without any colon
// indexOf() gives -1, and mid(0) keeps the whole line.
OpenVpnGenericState OpenVpnGenericState::fromStateLine(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    const QList<QByteArray> raw = line.mid(colon + 1).split(',');
    // A short line gives empty fields; nothing beyond it is read.
    auto field = [&raw](int number) {
        return number <= raw.size() ? QString::fromUtf8(raw.at(number - 1)) : EMPTY;
    };
    const QString name = field(2);
    // Returning a subclass as the base type cuts it down to the base part, which loses nothing
    // because the subclasses add no fields.
    if (name == QLatin1String("CONNECTING")) return OpenVpnStateConnecting();
    if (name == QLatin1String("TCP_CONNECT")) return OpenVpnStateTcpConnect();
    if (name == QLatin1String("RESOLVE")) return OpenVpnStateResolve();
    if (name == QLatin1String("WAIT")) return OpenVpnStateWait();
    if (name == QLatin1String("AUTH")) return OpenVpnStateAuth();
    if (name == QLatin1String("GET_CONFIG")) return OpenVpnStateGetConfig();
    if (name == QLatin1String("ASSIGN_IP")) return OpenVpnStateAssignIp(field(4));
    if (name == QLatin1String("ADD_ROUTES")) return OpenVpnStateAddRoutes();
    if (name == QLatin1String("CONNECTED")) return OpenVpnStateConnected(field(3), field(4), field(5));
    if (name == QLatin1String("RECONNECTING")) return OpenVpnStateReconnecting(field(3));
    if (name == QLatin1String("EXITING")) return OpenVpnStateExiting();
    // Also reached by a line with no second field, whose name is then empty.
    return OpenVpnStateUnknown(name, field(3), field(4), field(5));
}

OpenVpnStateConnecting::OpenVpnStateConnecting()
    : OpenVpnGenericState(QStringLiteral("CONNECTING"), CONNECTING)
{
}

OpenVpnStateTcpConnect::OpenVpnStateTcpConnect()
    : OpenVpnGenericState(QStringLiteral("TCP_CONNECT"), TCP_CONNECT)
{
}

OpenVpnStateResolve::OpenVpnStateResolve()
    : OpenVpnGenericState(QStringLiteral("RESOLVE"), RESOLVE)
{
}

OpenVpnStateWait::OpenVpnStateWait()
    : OpenVpnGenericState(QStringLiteral("WAIT"), WAIT)
{
}

OpenVpnStateAuth::OpenVpnStateAuth()
    : OpenVpnGenericState(QStringLiteral("AUTH"), AUTH)
{
}

OpenVpnStateGetConfig::OpenVpnStateGetConfig()
    : OpenVpnGenericState(QStringLiteral("GET_CONFIG"), GET_CONFIG)
{
}

OpenVpnStateAssignIp::OpenVpnStateAssignIp(const QString& cause)
    : OpenVpnGenericState(QStringLiteral("ASSIGN_IP"), ASSIGN_IP, cause, EMPTY, EMPTY)
{
}

OpenVpnStateAddRoutes::OpenVpnStateAddRoutes()
    : OpenVpnGenericState(QStringLiteral("ADD_ROUTES"), ADD_ROUTES)
{
}

OpenVpnStateConnected::OpenVpnStateConnected(const QString& cause, const QString& localIp, const QString& remoteIp)
    : OpenVpnGenericState(QStringLiteral("CONNECTED"), CONNECTED, cause, localIp, remoteIp)
{
}

OpenVpnStateReconnecting::OpenVpnStateReconnecting(const QString& cause)
    : OpenVpnGenericState(QStringLiteral("RECONNECTING"), RECONNECTING, cause, EMPTY, EMPTY)
{
}

OpenVpnStateExiting::OpenVpnStateExiting()
    : OpenVpnGenericState(QStringLiteral("EXITING"), EXITING)
{
}

// The one state whose name is taken from outside, so that an unfamiliar name survives into
// toString().
OpenVpnStateUnknown::OpenVpnStateUnknown(const QString& name, const QString& cause, QString localIp,
                                         QString remoteIp)
    : OpenVpnGenericState(name, UNKNOWN, cause, std::move(localIp), std::move(remoteIp))
{
}

// Each subclass object is a temporary copy that lives until its on() returns, so a reaction must
// copy what it wants to keep. There is no default branch: a new enumerator needs a case here, or
// its states pass without a reaction.
void OpenVpnStateHandler::dispatch(const OpenVpnGenericState& state)
{
    switch (state.getState()) {
    case CONNECTING: on(OpenVpnStateConnecting(state)); break;
    case TCP_CONNECT: on(OpenVpnStateTcpConnect(state)); break;
    case RESOLVE: on(OpenVpnStateResolve(state)); break;
    case WAIT: on(OpenVpnStateWait(state)); break;
    case AUTH: on(OpenVpnStateAuth(state)); break;
    case GET_CONFIG: on(OpenVpnStateGetConfig(state)); break;
    case ASSIGN_IP: on(OpenVpnStateAssignIp(state)); break;
    case ADD_ROUTES: on(OpenVpnStateAddRoutes(state)); break;
    case CONNECTED: on(OpenVpnStateConnected(state)); break;
    case RECONNECTING: on(OpenVpnStateReconnecting(state)); break;
    case EXITING: on(OpenVpnStateExiting(state)); break;
    case UNKNOWN: on(OpenVpnStateUnknown(state)); break;
    }
}
