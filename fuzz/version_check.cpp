// The version service's body. An update is announced only for a version
// later than the running one.

#include "model/semver.h"
#include "support/appfuzz.h"
#include "web/lifecycleclient.h"

#include <QNetworkAccessManager>

// Passes the input as a response body straight to the client's success slot and listens for its
// update signal. Call and signal are both direct, so what the slot announces is recorded before
// the check reads it; no announcement passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    const SemVer current(QStringLiteral("1.4.2"));
    LifeCycleClient client(network, QStringLiteral("Halvoren"), current, QStringLiteral("http://127.0.0.1:9/"),
                           QStringLiteral("salt"), QString());
    bool announced = false;
    QString version;
    QObject::connect(&client, &LifeCycleClient::updateAvailable, [&](const QString& v, const QUrl&, const QUrl&) {
        announced = true;
        version = v;
    });
    const QByteArray body = Fuzz::bytes(data, size);
    // Found by name at run time: the string must match the slot's name.
    QMetaObject::invokeMethod(&client, "onCheckVersionSuccess", Qt::DirectConnection, Q_ARG(QByteArray, body));
    // Asked both ways round: an order that called 1.4.2 older than itself would pass the first
    // half and fail the second.
    if (announced)
        FUZZ_CHECK(LifeCycleClient::isOlder(current, SemVer(version)) && !LifeCycleClient::isOlder(SemVer(version), current),
                   "announced " + version.toStdString());
    return 0;
}
