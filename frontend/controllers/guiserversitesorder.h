#pragma once

#include "model/geolocation.h"
#include "model/serversitedetails.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class GuiSettings;
class QSettings;

// One way to sort the server list: a chain of strong orders, each a
// three-way comparison of two sites (negative: the first goes first; 0:
// this one does not decide). The first strong order that decides wins.
// One static instance per kind, compared by identity, never deleted.
class GuiServerSitesOrder
{
public:
    using StrongOrder = std::function<int(const ServerSiteDetails&, const ServerSiteDetails&)>;
    using Comparator = std::function<bool(const ServerSiteDetails&, const ServerSiteDetails&)>;

    GuiServerSitesOrder(const GuiServerSitesOrder&) = delete;
    GuiServerSitesOrder& operator=(const GuiServerSitesOrder&) = delete;

    // Translated for the sort box.
    virtual QString getDisplayName() const = 0;
    // Whether the order can be chosen now.
    virtual bool isValid() const = 0;
    virtual int getId() const = 0;

    // The name as written in the source, before translation: the form in
    // which the choice is stored, so that it survives a change of language.
    QString getUntranslatedName() const { return QString::fromLatin1(m_untranslatedName); }

    // Refers to this order: later changes of its strong orders apply.
    Comparator getComparator() const;
    // Under "serversitesorder" in the settings' current group.
    void writeTo(QSettings& settings) const;

    // Custom first, alphabetical, reverse alphabetical, usage, proximity;
    // the usage counts and the stored location are read afresh.
    static QList<const GuiServerSitesOrder*> ALLORDERSLIST();
    static const GuiServerSitesOrder* CUSTOMFIRSTORDER();
    static const GuiServerSitesOrder* ALPHABETICALORDER();
    static const GuiServerSitesOrder* REVERSALALPHABETICALORDER();
    static const GuiServerSitesOrder* USAGEFRECUENCYORDER();
    static const GuiServerSitesOrder* PROXIMITYORDER();
    static const GuiServerSitesOrder* PROXIMITYORDER(GuiSettings& settings);
    // Custom first when nothing usable is stored; never fails.
    static const GuiServerSitesOrder* readFrom(QSettings& settings);

    static StrongOrder getAlphabeticalStrongOrder();
    static StrongOrder getReversalAlphabeticalStrongOrder();
    static StrongOrder getProximityStrongOrder(GeoLocation from);
    static StrongOrder getPinnedIpStrongOrder();
    static StrongOrder getDedicatedIpStrongOrder();
    static StrongOrder getUsageFrecuencyStrongOrder(QMap<QString, unsigned int> counts);

    static const QString SERVER_SITES_ORDER_KEY;
    // Translation context of the display names.
    static const char* const TRANSLATION_CONTEXT;

protected:
    GuiServerSitesOrder(const char* untranslatedName, QList<StrongOrder> strongOrders);
    ~GuiServerSitesOrder() = default;

    QString translatedName() const;

    QList<StrongOrder> m_strongOrders;

private:
    const char* m_untranslatedName;
};

class CustomFirstOrder final : public GuiServerSitesOrder
{
public:
    QString getDisplayName() const override { return translatedName(); }
    bool isValid() const override { return true; }
    int getId() const override { return 0; }
    static CustomFirstOrder INSTANCE;

private:
    CustomFirstOrder();
};

class AlphabeticalOrder final : public GuiServerSitesOrder
{
public:
    QString getDisplayName() const override { return translatedName(); }
    bool isValid() const override { return true; }
    int getId() const override { return 1; }
    static AlphabeticalOrder INSTANCE;

private:
    AlphabeticalOrder();
};

class ReverseAlphabeticalOrder final : public GuiServerSitesOrder
{
public:
    QString getDisplayName() const override { return translatedName(); }
    bool isValid() const override { return true; }
    int getId() const override { return 2; }
    static ReverseAlphabeticalOrder INSTANCE;

private:
    ReverseAlphabeticalOrder();
};

// Most used sites first; the counts are taken from the usage statistics
// whenever the order is handed out.
class UsageFrecuencyOrder final : public GuiServerSitesOrder
{
public:
    QString getDisplayName() const override { return translatedName(); }
    bool isValid() const override { return true; }
    int getId() const override { return 3; }
    void refreshUserStatistics();
    static UsageFrecuencyOrder INSTANCE;

private:
    UsageFrecuencyOrder();
};

// Nearest sites first, from the user's stored location; only valid once a
// location is stored.
class ProximityOrder final : public GuiServerSitesOrder
{
public:
    QString getDisplayName() const override { return translatedName(); }
    bool isValid() const override;
    int getId() const override { return 4; }
    void setGeoLocation(GeoLocation location);
    void refreshGeoLocation(GuiSettings& settings);
    static ProximityOrder INSTANCE;

private:
    ProximityOrder();
};
