/*
 * Carries one DNS question from submission to a stored result. The constructor hands the object's
 * own address to libunbound, unboundAnswer turns it back into the query when ub_process delivers
 * the answer, and ub_callback copies error, response code and addresses out of the result. Results
 * must be in the members before finish() runs, because receivers read them from the query while
 * the signal is being delivered. Refused and cancelled queries get no answer from the library and
 * reach finish() by their own paths.
 */
#include "backend/unboundasyncquery.h"

#include "backend/unbound.h"
#include "backend/unboundlibrary.h"

#include <QDebug>
#include <QtEndian>

namespace {
extern "C" void unboundAnswer(void* query, int err, ub_result* result)
{
    // The result is freed only after the query has copied what it needs. That holds also when
    // ub_callback returns early, and the free does not touch the query, whatever the receivers did
    // with it.
    static_cast<UnboundAsyncQuery*>(query)->ub_callback(err, result);
    if (result != nullptr) {
        UnboundLibrary::get()->resolve_free(result);
    }
}

const char* choose(int flag, const char* yes, const char* no)
{
    return flag ? yes : no;
}
} // namespace

UnboundAsyncQuery::UnboundAsyncQuery(ub_ctx* ctx, const QString& name, int type, QObject* parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_name(name)
    , m_startedAt(QDateTime::currentDateTime())
{
    // No signal from here: nobody can be connected before the constructor returns. With
    // m_submitted still false, finishIfRefused() reports the error later.
    if (m_ctx == nullptr) {
        m_error = Unbound::ERROR_INVALID_REQUEST;
        qDebug().noquote() << QStringLiteral("UnboundAsyncQuery: invalid request: no resolver context");
        return;
    }
    const UnboundLibrary* library = UnboundLibrary::get();
    // The library keeps `this` as callback data, so the object must stay at its address until the
    // answer came or the id was cancelled. The answer arrives through ub_process, not inside this
    // call.
    const int result = library->resolve_async(m_ctx, name.toUtf8().constData(), type, Unbound::CLASS_IN, this,
                                              unboundAnswer, &m_asyncId);
    if (result == 0) {
        m_submitted = true;
        m_error = Unbound::ERROR_NONE;
        qDebug().noquote() << QStringLiteral("UnboundAsyncQuery: async id=") + QString::number(m_asyncId);
    } else {
        m_error = Unbound::ERROR_INVALID_REQUEST;
        qDebug().noquote() << QStringLiteral("UnboundAsyncQuery: invalid request: ")
                                  + QString::fromUtf8(library->strerror(result));
    }
}

UnboundAsyncQuery::~UnboundAsyncQuery()
{
    // Only an open query: the id of one that finished may already belong to
    // a newer query of the same context.
    if (m_submitted && !m_finished) {
        UnboundLibrary::get()->cancel(m_ctx, m_asyncId);
    }
    m_finished = true;
    m_error = Unbound::ERROR_OPERATION_CANCELLED;
}

void UnboundAsyncQuery::cancel()
{
    // A second cancel, or one after the answer, must not emit the signal again.
    if (m_finished) {
        return;
    }
    // A refused query has no id in libunbound to cancel, but still finishes here, with CANCELLED
    // in place of INVALID REQUEST.
    if (m_submitted) {
        UnboundLibrary::get()->cancel(m_ctx, m_asyncId);
    }
    m_error = Unbound::ERROR_OPERATION_CANCELLED;
    finish();
}

void UnboundAsyncQuery::finishIfRefused()
{
    if (!m_finished && !m_submitted) {
        finish();
    }
}

void UnboundAsyncQuery::finish()
{
    // Set before the signal, so a receiver that calls cancel() returns early there and one that
    // reads isFinished() gets true.
    m_finished = true;
    emit finished(*this);
}

QString UnboundAsyncQuery::errorString() const
{
    return errorText(m_error, m_rcode);
}

// The response code counts only for resolver errors: error 1 with rcode 3 gives "RESOLVER
// Non-Existent Domain", with rcode 9 "RESOLVER RCODE=9".
QString UnboundAsyncQuery::errorText(int error, int rcode)
{
    switch (error) {
    case Unbound::ERROR_NONE:
        return QStringLiteral("NONE");
    case Unbound::ERROR_RESOLVER:
        switch (rcode) {
        case 0:
            return QStringLiteral("RESOLVER No Error");
        case 1:
            return QStringLiteral("RESOLVER Format Error");
        case 2:
            return QStringLiteral("RESOLVER Server Failure");
        case 3:
            return QStringLiteral("RESOLVER Non-Existent Domain");
        case 4:
            return QStringLiteral("RESOLVER Not Implemented");
        case 5:
            return QStringLiteral("RESOLVER Query Refused");
        default:
            return QStringLiteral("RESOLVER RCODE=") + QString::number(rcode);
        }
    case Unbound::ERROR_OPERATION_CANCELLED:
        return QStringLiteral("CANCELLED");
    case Unbound::ERROR_INVALID_REQUEST:
        return QStringLiteral("INVALID REQUEST");
    default:
        return QStringLiteral("Unknown error code: ") + QString::number(error);
    }
}

void UnboundAsyncQuery::ub_callback(int err, ub_result* result)
{
    if (m_ctx == nullptr || m_finished) {
        return;
    }

    if (result == nullptr) {
        // libunbound gives no answer with an internal error. A name it
        // cannot parse is a bad request; anything else means it could not
        // get an answer, which is a server failure to the caller.
        qDebug().noquote() << QStringLiteral("Unbound: DNS reply: asyncid=%1, err=%2: %3")
                                  .arg(m_asyncId)
                                  .arg(err)
                                  .arg(QString::fromUtf8(UnboundLibrary::get()->strerror(err)));
        if (err == UB_SYNTAX) {
            m_error = Unbound::ERROR_INVALID_REQUEST;
        } else {
            m_error = Unbound::ERROR_RESOLVER;
            // Makes errorText() say "RESOLVER Server Failure", the same text as for a server that
            // answered with code 2.
            m_rcode = 2;
        }
        finish();
        return;
    }

    qDebug().noquote() << QString::asprintf(
        "Unbound: DNS reply: asyncid=%d, qname=%s, qtype=%d, qclass= %d, err=%d, rcode=%d, canonical-name=%s, %s, %s, %s, %s",
        m_asyncId, result->qname != nullptr ? result->qname : "", result->qtype, result->qclass, err, result->rcode,
        result->canonname != nullptr ? result->canonname : "<none>", choose(result->havedata, "has data", "has no data"),
        choose(result->nxdomain, "nxdomain (name does not exist)", "not an nxdomain (name exists)"),
        choose(result->secure, "validated to be secure", "not validated as secure"),
        choose(result->bogus, "a security failure! (bogus)", "not a security failure (not bogus)"));

    // A non-zero code ends the query with an empty address list. Code 0 without records is no
    // error: it finishes as NONE, also with an empty list.
    m_rcode = result->rcode;
    if (m_rcode != 0) {
        m_error = Unbound::ERROR_RESOLVER;
        finish();
        return;
    }

    m_error = Unbound::ERROR_NONE;
    if (result->qtype == Unbound::A || result->qtype == Unbound::AAAA) {
        const int size = result->qtype == Unbound::A ? 4 : 16;
        // The data array ends with a null pointer, and len runs parallel to it.
        for (int i = 0; result->data != nullptr && result->data[i] != nullptr; ++i) {
            // A record of any other length is not an address of this type.
            if (result->len[i] != size) {
                continue;
            }
            const auto* bytes = reinterpret_cast<const uchar*>(result->data[i]);
            if (size == 4) {
                // The record is in network order and this constructor wants a host-order number:
                // bytes 10, 0, 0, 1 become 0x0A000001, which is 10.0.0.1. The 16 bytes of an IPv6
                // address are taken as they stand.
                m_addresses.append(QHostAddress(qFromBigEndian<quint32>(bytes)));
            } else {
                m_addresses.append(QHostAddress(bytes));
            }
        }
    } else {
        qDebug().noquote() << QString::asprintf("Unbound: Unsupported qtype: asyncid=%d, qtype=%d", m_asyncId,
                                                result->qtype);
    }
    qDebug() << "Unbound: addresses" << m_addresses;
    finish();
}
