/*
 * Searches a front end's recorded calls and checks that they tell of a complete OpenVPN
 * connection. The state helpers build on a search for the latest call of an operation, so earlier
 * states don't count. The full check goes from the order of the startup steps to the result, the
 * final state and at last a ping through the tunnel.
 */
#include "recordedcalls.h"

#include "fixtures/labopenvpnserver.h"
#include "fixtures/tunnellab.h"

#include <QJsonDocument>
#include <QTest>

namespace RecordedCalls {

QJsonObject lastOf(const QList<RecordedCall>& calls, const QString& operation)
{
    // The index is signed, so an empty list starts at -1 and skips the loop.
    for (qsizetype i = calls.size() - 1; i >= 0; --i) {
        if (calls.at(i).operation == operation)
            return calls.at(i).data;
    }
    return {};
}

QString lastState(const QList<RecordedCall>& calls)
{
    // With no state recorded yet this gives the text of an empty object, which connected() takes
    // as not connected.
    return QString::fromUtf8(QJsonDocument(lastOf(calls, "vpnConnectionState")).toJson(QJsonDocument::Compact));
}

bool connected(const QList<RecordedCall>& calls)
{
    // The opening quote is part of the match, so a state such as "DISCONNECTED" does not pass.
    return lastState(calls).contains("\"CONNECTED\"");
}

QStringList operationsOf(const QList<RecordedCall>& calls)
{
    QStringList list;
    for (const RecordedCall& call : calls)
        list << call.operation;
    return list;
}

void checkOpenVpnConnected(const QList<RecordedCall>& calls, TunnelLab& lab, const LabOpenVpnServer& server)
{
    // The sequence's own steps; the kill switch's steps come in between by
    // the settings, and a wait repeats its progressing state.
    QStringList steps;
    for (const RecordedCall& call : calls) {
        if (call.operation != "vpnStartupProgress")
            continue;
        const QString step
            = call.data.value("progress-message").toString() + " " + call.data.value("state").toString();
        // The filter looks at message and state joined; PROGRESS_STATE_ONGOING stays in, since it
        // does not contain PROGRESSING.
        if (!step.contains("PROGRESSING") && !step.contains("SEAMLESS_RECONNECT") && !step.contains("IPV6_PROTECTION"))
            steps << step;
    }
    // The whole list is compared, order and repeats included, so the calls must come from a single
    // start: a second one in the same recording would double the steps.
    QCOMPARE(steps, QStringList({"INIT_CONNECTION PROGRESS_STATE_INIT", "PRELIMINARY_CHECKS PROGRESS_STATE_ONGOING",
                                 "PRELIMINARY_CHECKS PROGRESS_STATE_SUCCESS",
                                 "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_ONGOING",
                                 "CHECKING_DEFAULT_ROUTE PROGRESS_STATE_SUCCESS",
                                 "LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_ONGOING_SKIPPABLE",
                                 "LOOKUP_HOSTNAME_BEFORE_CONNECTING PROGRESS_STATE_SUCCESS",
                                 "PREPARE_OPENVPN_ENVIRONMENT PROGRESS_STATE_ONGOING",
                                 "PREPARE_OPENVPN_ENVIRONMENT PROGRESS_STATE_SUCCESS",
                                 "OPENVPN_STARTING PROGRESS_STATE_ONGOING",
                                 "OPENVPN_STARTING PROGRESS_STATE_SUCCESS"}));
    const QJsonObject result = lastOf(calls, "vpnStartupResult");
    QCOMPARE(result.value("result-type").toString(), QString("RESULT_TYPE_RUNNING"));
    QCOMPARE(result.value("message").toString(), QString("VPN started"));
    const QString state = lastState(calls);
    QVERIFY2(state.contains("\"CONNECTED\""), qPrintable(state));
    QVERIFY2(state.contains(TunnelLab::SERVER_ADDRESS), qPrintable(state));
    // Dropping the last character of the server's tunnel address leaves a prefix, which an address
    // differing only in its ending also matches.
    QVERIFY2(state.contains(server.tunnelAddress().chopped(1)), qPrintable(state));
    QVERIFY(lab.pingFromClient(server.tunnelAddress()));
}

} // namespace RecordedCalls
