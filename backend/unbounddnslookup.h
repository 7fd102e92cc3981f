#pragma once

#include "backend/unbound.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class UnboundAsyncQuery;

// The look-up of one host name at a time (A records), with a libunbound
// context of its own that asks the given forwarders, or the root servers
// when there are none. Each lookup() ends with exactly one finished();
// starting another while one is open first finishes the open one as
// cancelled.
class UnboundDnsLookup : public QObject
{
    Q_OBJECT

public:
    explicit UnboundDnsLookup(const QList<QHostAddress>& forwarders, QObject* parent = nullptr);

    void setName(const QString& name) { m_name = name; }
    QString getName() const { return m_name; }

    void lookup();
    void abort();

    bool isFinished() const;
    Unbound::Error error() const { return m_error; }
    int rcode() const { return m_rcode; }
    QString errorString() const { return m_errorString; }
    QList<QHostAddress> hostAddressRecords() const { return m_addresses; }

signals:
    void finished();

public slots:
    void onFinished(const UnboundAsyncQuery& asyncQuery);

private:
    Unbound m_unbound;
    QString m_name;
    QPointer<UnboundAsyncQuery> m_query;
    Unbound::Error m_error = Unbound::ERROR_NONE;
    int m_rcode = 0;
    QString m_errorString;
    bool m_finished = false;
    QList<QHostAddress> m_addresses;
};
