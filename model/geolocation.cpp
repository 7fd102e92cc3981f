/*
 * Holds a position in degrees with a country code, measures distances on a sphere and stores the
 * three values under keys that share a prefix. Coordinates missing from the store read as 0, so
 * callers can read first and ask isValid afterwards.
 */
#include "geolocation.h"

#include <QSettings>

#include <cmath>

namespace {
constexpr double PI = 3.141592653589793;
// The haversine formula multiplies by twice the radius, so the diameter stands here.
constexpr double EARTH_DIAMETER_KM = 12742;

double toRadians(double degrees)
{
    return degrees * PI / 180;
}

QString latitudeKey(const QString& prefix)
{
    return prefix + QStringLiteral("-latitude");
}

QString longitudeKey(const QString& prefix)
{
    return prefix + QStringLiteral("-longitude");
}

QString countryCodeKey(const QString& prefix)
{
    return prefix + QStringLiteral("-countrycode");
}
} // namespace

GeoLocation::GeoLocation(double latitude, double longitude, const QString& countryCode)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_countryCode(countryCode)
{
}

bool GeoLocation::isValid() const
{
    return m_latitude != 0 && m_longitude != 0;
}

double GeoLocation::distanceEarth(const GeoLocation& other) const
{
    // Haversine.
    const double phi1 = toRadians(m_latitude);
    const double phi2 = toRadians(other.m_latitude);
    const double lambda1 = toRadians(m_longitude);
    const double lambda2 = toRadians(other.m_longitude);
    // Both sines are squared below, so the order of the two positions does not matter. From (0, 0)
    // to (0, 90), u is 0, v * v is 0.5 and the arcsine is PI / 4, giving about 10008 km.
    const double u = std::sin((phi2 - phi1) * 0.5);
    const double v = std::sin((lambda2 - lambda1) * 0.5);
    const double a = u * u + std::cos(phi2) * std::cos(phi1) * v * v;
    return std::asin(std::sqrt(a)) * EARTH_DIAMETER_KM;
}

GeoLocation GeoLocation::readFrom(QSettings& settings, const QString& prefix)
{
    const double latitude = settings.value(latitudeKey(prefix), 0.0).toDouble();
    const double longitude = settings.value(longitudeKey(prefix), 0.0).toDouble();
    const QString countryCode = settings.value(countryCodeKey(prefix), QString()).toString();
    return GeoLocation(latitude, longitude, countryCode);
}

void GeoLocation::writeTo(QSettings& settings, const QString& prefix) const
{
    settings.setValue(latitudeKey(prefix), m_latitude);
    settings.setValue(longitudeKey(prefix), m_longitude);
    settings.setValue(countryCodeKey(prefix), m_countryCode);
}

bool GeoLocation::operator==(const GeoLocation& other) const
{
    // Compared exactly, so a rounding difference makes two positions unequal.
    return m_latitude == other.m_latitude && m_longitude == other.m_longitude;
}
