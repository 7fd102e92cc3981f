/*
 * Models tunnel states as one value type plus a thin subclass for each state. Code that stores or
 * passes a state can use OpenVpnGenericState, where the number identifies the state. Code that
 * reacts derives from OpenVpnStateHandler, or from the null variant when few states matter, and
 * calls dispatch(), which turns the number into a call of the matching on() overload. A new state
 * therefore touches the enumeration, a subclass, both handler classes, fromStateLine() and
 * dispatch().
 */
#pragma once

#include <QString>

// Unscoped, so the names are visible without a qualifier wherever this header is included and can
// clash with other global names.
enum OpenVpnState {
    CONNECTING = 0,
    TCP_CONNECT = 1,
    RESOLVE = 2,
    WAIT = 3,
    AUTH = 4,
    GET_CONFIG = 5,
    ASSIGN_IP = 6,
    ADD_ROUTES = 7,
    CONNECTED = 8,
    RECONNECTING = 9,
    EXITING = 10,
    UNKNOWN = 11,
};

// One state of a tunnel program, in the vocabulary of the management
// interface's state notifications, whatever the tunnel type.
class OpenVpnGenericState
{
public:
    // Name and number are stored as given, with no check that they belong together; the subclasses
    // below supply matching pairs.
    OpenVpnGenericState(const QString& name, OpenVpnState state, const QString& cause, QString localIp,
                        QString remoteIp);
    OpenVpnGenericState(const QString& name, OpenVpnState state);

    // A ">STATE:" notification line (with or without its prefix).
    static OpenVpnGenericState fromStateLine(const QByteArray& line);

    QString getName() const { return m_name; }
    OpenVpnState getState() const { return m_state; }
    QString getCause() const { return m_cause; }
    QString getLocalIp() const { return m_localIp; }
    QString getRemoteIp() const { return m_remoteIp; }
    QString toString() const;

private:
    QString m_name;
    // Decides the reaction in dispatch(); the name plays no part there.
    OpenVpnState m_state;
    QString m_cause;
    QString m_localIp;
    QString m_remoteIp;
};

// One value class per state fixes the state's name and number. Each also
// views a generic value of its state as itself, so that dispatch() can hand
// a generic value to the reaction of its state.
class OpenVpnStateConnecting : public OpenVpnGenericState
{
public:
    // Copies the value without checking its number, so the caller must have tested getState()
    // first, as dispatch() does. Being explicit, it also keeps a generic value from converting
    // silently to some state in an on() call.
    explicit OpenVpnStateConnecting(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateConnecting();
};

class OpenVpnStateTcpConnect : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateTcpConnect(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateTcpConnect();
};

class OpenVpnStateResolve : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateResolve(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateResolve();
};

class OpenVpnStateWait : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateWait(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateWait();
};

class OpenVpnStateAuth : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateAuth(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateAuth();
};

class OpenVpnStateGetConfig : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateGetConfig(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateGetConfig();
};

class OpenVpnStateAssignIp : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateAssignIp(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    explicit OpenVpnStateAssignIp(const QString& cause);
};

class OpenVpnStateAddRoutes : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateAddRoutes(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateAddRoutes();
};

class OpenVpnStateConnected : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateConnected(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateConnected(const QString& cause, const QString& localIp, const QString& remoteIp);
};

class OpenVpnStateReconnecting : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateReconnecting(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    explicit OpenVpnStateReconnecting(const QString& cause);
};

class OpenVpnStateExiting : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateExiting(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    OpenVpnStateExiting();
};

class OpenVpnStateUnknown : public OpenVpnGenericState
{
public:
    explicit OpenVpnStateUnknown(const OpenVpnGenericState& state) : OpenVpnGenericState(state) {}
    // Takes the name as a parameter, unlike the other states, whose names are fixed.
    OpenVpnStateUnknown(const QString& name, const QString& cause, QString localIp, QString remoteIp);
};

// Per-state reactions; dispatch() picks the reaction by the state number.
class OpenVpnStateHandler
{
public:
    // The overloads are told apart by parameter type alone; as all are pure, a new state added
    // here obliges each concrete handler to define or inherit a reaction to it.
    virtual void on(const OpenVpnStateConnecting&) = 0;
    virtual void on(const OpenVpnStateTcpConnect&) = 0;
    virtual void on(const OpenVpnStateWait&) = 0;
    virtual void on(const OpenVpnStateResolve&) = 0;
    virtual void on(const OpenVpnStateAuth&) = 0;
    virtual void on(const OpenVpnStateGetConfig&) = 0;
    virtual void on(const OpenVpnStateAssignIp&) = 0;
    virtual void on(const OpenVpnStateAddRoutes&) = 0;
    virtual void on(const OpenVpnStateConnected&) = 0;
    virtual void on(const OpenVpnStateReconnecting&) = 0;
    virtual void on(const OpenVpnStateExiting&) = 0;
    virtual void on(const OpenVpnStateUnknown&) = 0;

    void dispatch(const OpenVpnGenericState& state);

protected:
    // Protected and not virtual: a handler cannot be deleted through this type, so its owner must
    // hold it by its concrete type.
    ~OpenVpnStateHandler() = default;
};

// Empty reactions for handlers that care about few states. A subclass overriding one on() hides
// the other overloads for calls on the subclass itself; dispatch() is unaffected, as it calls
// through the base class.
class OpenVpnStateNullHandler : public OpenVpnStateHandler
{
public:
    void on(const OpenVpnStateConnecting&) override {}
    void on(const OpenVpnStateTcpConnect&) override {}
    void on(const OpenVpnStateWait&) override {}
    void on(const OpenVpnStateResolve&) override {}
    void on(const OpenVpnStateAuth&) override {}
    void on(const OpenVpnStateGetConfig&) override {}
    void on(const OpenVpnStateAssignIp&) override {}
    void on(const OpenVpnStateAddRoutes&) override {}
    void on(const OpenVpnStateConnected&) override {}
    void on(const OpenVpnStateReconnecting&) override {}
    void on(const OpenVpnStateExiting&) override {}
    void on(const OpenVpnStateUnknown&) override {}

protected:
    // Protected here too, so this class serves as a base and not as an object of its own.
    ~OpenVpnStateNullHandler() = default;
};
