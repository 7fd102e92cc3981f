#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

struct ub_ctx;
class UnboundAsyncQuery;

// One libunbound context and the queries it has in flight. The library
// resolves in a thread of its own; its answers are collected on this
// thread by a 100 ms poll that runs only while queries are pending, so
// every callback and every `finished` signal is delivered here.
//
// Nothing reads the computer's resolv.conf or hosts file: with forwarders
// the context asks them, without any it resolves from the root servers.
//
// A receiver of a query's `finished` must not delete the Unbound that
// delivers it (the poll is still running); deleteLater is safe.
class Unbound : public QObject
{
    Q_OBJECT

public:
    enum Error { ERROR_NONE = 0, ERROR_RESOLVER = 1, ERROR_OPERATION_CANCELLED = 2, ERROR_INVALID_REQUEST = 3 };
    Q_ENUM(Error)

    // The DNS record type numbers.
    enum Type { A = 1, AAAA = 28, ANY = 255, CNAME = 5, MX = 15, NS = 2, PTR = 12, SRV = 33, TXT = 16 };
    Q_ENUM(Type)

    enum Class { CLASS_IN = 1 };
    Q_ENUM(Class)

    static constexpr int POLL_INTERVAL_MS = 100;
    static constexpr quint16 DNS_PORT = 53;

    explicit Unbound(QObject* parent = nullptr);
    ~Unbound() override;
    Unbound(const Unbound&) = delete;
    Unbound& operator=(const Unbound&) = delete;

    void setForwarders(const QList<QHostAddress>& forwarders);
    // An A query for `name`, owned by this object: it is deleted on the
    // first poll after it finished, or with this object.
    UnboundAsyncQuery* asyncResolve(const QString& name);

    bool isPolling() const { return m_pollTimer.isActive(); }
    int pendingCount() const { return m_pending.size(); }

    // The port forwarders are asked on. DNS_PORT in the application; tests
    // run their own DNS server on a free port of the loopback and set that
    // port here, before the forwarders are set.
    static void setForwarderPort(quint16 port);
    static quint16 forwarderPort();

public slots:
    void process_unbound_context();

private:
    ub_ctx* m_ctx = nullptr;
    QTimer m_pollTimer;
    QList<UnboundAsyncQuery*> m_pending;
};
