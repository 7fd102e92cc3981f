// The location service's body: latitude, longitude and a country code.

#include "model/geolocation.h"
#include "model/semver.h"
#include "support/appfuzz.h"
#include "web/whatismylocation.h"

#include <QNetworkAccessManager>
#include <cmath>

// Runs the lookup's success slot on the input and judges each location inside the signal's
// handler, at the moment it is reported. A body that leads to no report passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    WhatIsMyLocation lookup(network, QStringLiteral("Halvoren"), SemVer(QStringLiteral("1.4.2")),
                            QStringLiteral("http://127.0.0.1:9/"));
    bool reported = false;
    QObject::connect(&lookup, &WhatIsMyLocation::updateLocation, [&](const GeoLocation& location) {
        reported = true;
        // Refuses infinities as well as NaN, but judges no range: a latitude of 200 passes here.
        FUZZ_CHECK(std::isfinite(location.getLatitude()) && std::isfinite(location.getLongitude()), "not a number");
    });
    QMetaObject::invokeMethod(&lookup, "onSuccess", Qt::DirectConnection, Q_ARG(QByteArray, Fuzz::bytes(data, size)));
    (void)reported;
    return 0;
}
