#pragma once

#include "model/geolocation.h"
#include "model/region.h"

#include <QList>
#include <QObject>
#include <QString>

// The fixed table of the countries in which the service has servers, with
// three pseudo countries for dedicated-IP, port-forward-IP and random
// servers. Entries live for the whole process and are never changed;
// findByIsoCode only ever appends.
class CountryCode : public QObject
{
    Q_OBJECT

public:
    CountryCode(const QString& isoAlpha2Code, const QString& isoAlpha3Code, const QString& countryName,
                double latitude, double longitude, const Region& region);
    // The entry for a text that matches no code and no name.
    explicit CountryCode(const QString& countryName);

    // The table in its fixed order: the three pseudo countries, then the countries.
    static QList<CountryCode*> init();
    // By alpha-3 or alpha-2 code (any case), else by exact name; an unknown
    // text gets an entry of its own, an empty text the placeholder. Never null.
    static CountryCode* findByIsoCode(const QString& text);
    // A copy of the table, sorted by name.
    static QList<CountryCode*> countryCodes();
    static bool cmpCountryCodesByName(const CountryCode* a, const CountryCode* b);

    bool matchesIsoCode(const QString& text) const;

    QString getIsoAlpha2Code() const { return m_isoAlpha2Code; }
    QString getIsoAlpha3Code() const { return m_isoAlpha3Code; }
    QString getFlag() const { return m_flag; }
    QString getFlagSvg() const { return m_flagSvg; }
    QString getCountryName() const { return m_countryName; }
    GeoLocation getLocation() const { return m_location; }
    Region getRegion() const { return m_region; }

    static CountryCode* const DummyCountryCode;
    static CountryCode* const DedicatedIpCountryCode;
    static CountryCode* const PortForwardIpCountryCode;
    static CountryCode* const RandomServerCountryCode;

private:
    // Owns nothing: entries are never freed.
    static QList<CountryCode*> m_countryCodes;

    QString m_isoAlpha2Code;
    QString m_isoAlpha3Code;
    QString m_flag;
    QString m_flagSvg;
    QString m_countryName;
    GeoLocation m_location;
    Region m_region;
};
