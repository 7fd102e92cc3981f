// The what-is-my-IP service's body: an address, perhaps with a line end.
// A detection reports exactly that address, and anything else fails.

#include "support/appfuzz.h"
#include "web/whatismyip.h"
#include "model/semver.h"

#include <QNetworkAccessManager>

// Gives the body to the detector's success slot, keeps the last state and address it signals, and
// compares them with the target's own reading of the same bytes. The signal arrives during the
// direct call, so the results are complete when they are judged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    WhatIsMyIp detector(network, QStringLiteral("Halvoren"), SemVer(QStringLiteral("1.4.2")),
                        QStringLiteral("http://127.0.0.1:9/"));
    int reports = 0;
    // Stays Detecting if no signal comes, which leads to the else branch below.
    ConnectedState::PublicIpDetectionState state = ConnectedState::PublicIpDetectionState::Detecting;
    QHostAddress reported;
    QObject::connect(&detector, &WhatIsMyIp::updateIp,
                     [&](ConnectedState::PublicIpDetectionState s, const QHostAddress& address, int) {
                         ++reports;
                         state = s;
                         reported = address;
                     });
    const QByteArray body = Fuzz::bytes(data, size);
    QMetaObject::invokeMethod(&detector, "onSuccess", Qt::DirectConnection, Q_ARG(QByteArray, body));
    const QHostAddress expected(QString::fromUtf8(body).trimmed());
    if (state == ConnectedState::PublicIpDetectionState::Detected) {
        FUZZ_CHECK(!reported.isNull() && reported == expected, "detected another address");
    } else {
        // Fails only if a valid address was reported with a state other than Detected.
        FUZZ_CHECK(expected.isNull() || reports == 0, "a valid address not detected");
    }
    return 0;
}
