#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

struct ub_ctx;
struct ub_result;

// One asynchronous libunbound query. It finishes exactly once, with
// `finished`: when its answer is collected by the poll of its Unbound, when
// it is cancelled, or, when libunbound refused to take it, on the first poll
// after it was made (so its owner has connected to it by then).
class UnboundAsyncQuery : public QObject
{
    Q_OBJECT

public:
    // Submits the query at once; `ctx` may be null when no context could be
    // made, and the query is then refused like one libunbound does not take.
    UnboundAsyncQuery(ub_ctx* ctx, const QString& name, int type, QObject* parent);
    // Cancels the query in libunbound when it is still open; no signal.
    ~UnboundAsyncQuery() override;

    void cancel();

    bool isFinished() const { return m_finished; }
    int error() const { return m_error; }
    int rcode() const { return m_rcode; }
    QString errorString() const;
    QString getName() const { return m_name; }
    QList<QHostAddress> getAddresses() const { return m_addresses; }
    QDateTime getStartedAt() const { return m_startedAt; }

    // Text of an error and, for resolver errors, of the DNS response code.
    static QString errorText(int error, int rcode);

    // Called by the poll: finishes a query that libunbound refused.
    void finishIfRefused();
    // libunbound's answer; result is null when it reports an internal error.
    void ub_callback(int err, ub_result* result);

signals:
    void finished(const UnboundAsyncQuery& asyncQuery);

private:
    void finish();

    ub_ctx* m_ctx;
    QString m_name;
    int m_rcode = 0;
    int m_error = 0;
    int m_asyncId = 0;
    bool m_finished = false;
    QList<QHostAddress> m_addresses;
    QDateTime m_startedAt;
    // Taken by libunbound; only a submitted, open query is cancelled there.
    bool m_submitted = false;
};
