#pragma once

#include <QMetaType>
#include <QString>

class QSettings;

// A position on the earth with the country it lies in. Equality looks at
// the coordinates only.
class GeoLocation
{
public:
    GeoLocation() = default;
    GeoLocation(double latitude, double longitude, const QString& countryCode);

    double getLatitude() const { return m_latitude; }
    double getLongitude() const { return m_longitude; }
    QString getCountryCode() const { return m_countryCode; }

    // (0, 0) and any position on the equator or the prime meridian count as
    // "no location": that is what an unset store reads as.
    bool isValid() const;
    // Great-circle distance in kilometres.
    double distanceEarth(const GeoLocation& other) const;

    // Keys prefix + "-latitude", "-longitude", "-countrycode" in the current group.
    static GeoLocation readFrom(QSettings& settings, const QString& prefix);
    void writeTo(QSettings& settings, const QString& prefix) const;

    bool operator==(const GeoLocation& other) const;
    bool operator!=(const GeoLocation& other) const { return !(*this == other); }

private:
    double m_latitude = 0;
    double m_longitude = 0;
    QString m_countryCode;
};

Q_DECLARE_METATYPE(GeoLocation)
