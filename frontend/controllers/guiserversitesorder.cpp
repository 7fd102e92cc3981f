/*
 * Sorts server sites through chains of three-way comparisons. getComparator turns an order's chain
 * into the less-than test a sort needs. The orders are static objects handed out by pointer; usage
 * and proximity start with an empty chain, which their accessors fill with current data on each
 * call. They should therefore be fetched through the accessors, not through INSTANCE. The chosen
 * order is stored by name and looked up again among the same objects.
 */
#include "guiserversitesorder.h"

#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/userstatistics.h"

#include <QCoreApplication>
#include <QSettings>

const QString GuiServerSitesOrder::SERVER_SITES_ORDER_KEY = QStringLiteral("serversitesorder");
// Has to equal the context in the QT_TRANSLATE_NOOP marks below; otherwise the look-up finds no
// translation and the source text is shown.
const char* const GuiServerSitesOrder::TRANSLATION_CONTEXT = "QObject";

// Built during static initialisation, so the constructors read neither settings nor statistics;
// the accessors do that later.
CustomFirstOrder CustomFirstOrder::INSTANCE;
AlphabeticalOrder AlphabeticalOrder::INSTANCE;
ReverseAlphabeticalOrder ReverseAlphabeticalOrder::INSTANCE;
UsageFrecuencyOrder UsageFrecuencyOrder::INSTANCE;
ProximityOrder ProximityOrder::INSTANCE;

namespace {
// The country's name followed directly by the city's.
QString alphabeticalKey(const ServerSiteDetails& site)
{
    // Joining the names sorts by country and then by city: "FranceParis" comes before
    // "GermanyBerlin", which comes before "GermanyMunich".
    return CountryCode::findByIsoCode(site.getCountryCode())->getCountryName() + site.getCityName();
}

// QString::compare promises only a sign, so the result is reduced to -1, 0 or 1, which the reverse
// order can simply negate.
int threeWay(int comparison)
{
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// Sites for which the test holds go first.
int firstThose(bool a, bool b)
{
    if (a && !b) {
        return -1;
    }
    if (b && !a) {
        return 1;
    }
    // Both or neither pass the test, so the next strong order in the chain decides.
    return 0;
}
} // namespace

GuiServerSitesOrder::GuiServerSitesOrder(const char* untranslatedName, QList<StrongOrder> strongOrders)
    : m_strongOrders(std::move(strongOrders))
    , m_untranslatedName(untranslatedName)
{
}

QString GuiServerSitesOrder::translatedName() const
{
    return QCoreApplication::translate(TRANSLATION_CONTEXT, m_untranslatedName);
}

GuiServerSitesOrder::Comparator GuiServerSitesOrder::getComparator() const
{
    return [this](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        // With custom first, two dedicated-IP sites tie at 0; if only a has a pinned IP, the
        // second link gives -1, so a goes first and the names are not compared.
        for (const StrongOrder& strongOrder : m_strongOrders) {
            const int result = strongOrder(a, b);
            if (result != 0) {
                return result < 0;
            }
        }
        // A full tie is false in both directions, as sorting algorithms require of a less-than
        // test.
        return false;
    };
}

void GuiServerSitesOrder::writeTo(QSettings& settings) const
{
    // Not the translated name: the stored choice must survive a change of
    // the interface language.
    settings.setValue(SERVER_SITES_ORDER_KEY, getUntranslatedName());
}

QList<const GuiServerSitesOrder*> GuiServerSitesOrder::ALLORDERSLIST()
{
    QList<const GuiServerSitesOrder*> orders{CUSTOMFIRSTORDER(), ALPHABETICALORDER(), REVERSALALPHABETICALORDER()};
    orders.append(USAGEFRECUENCYORDER());
    orders.append(PROXIMITYORDER());
    return orders;
}

const GuiServerSitesOrder* GuiServerSitesOrder::CUSTOMFIRSTORDER()
{
    return &CustomFirstOrder::INSTANCE;
}

const GuiServerSitesOrder* GuiServerSitesOrder::ALPHABETICALORDER()
{
    return &AlphabeticalOrder::INSTANCE;
}

const GuiServerSitesOrder* GuiServerSitesOrder::REVERSALALPHABETICALORDER()
{
    return &ReverseAlphabeticalOrder::INSTANCE;
}

const GuiServerSitesOrder* GuiServerSitesOrder::USAGEFRECUENCYORDER()
{
    // Replaces the chain of the shared instance, so comparators obtained earlier use the new
    // counts too. Don't call this while a sort with this order is running.
    UsageFrecuencyOrder::INSTANCE.refreshUserStatistics();
    return &UsageFrecuencyOrder::INSTANCE;
}

const GuiServerSitesOrder* GuiServerSitesOrder::PROXIMITYORDER()
{
    GuiSettings settings;
    return PROXIMITYORDER(settings);
}

const GuiServerSitesOrder* GuiServerSitesOrder::PROXIMITYORDER(GuiSettings& settings)
{
    ProximityOrder::INSTANCE.refreshGeoLocation(settings);
    return &ProximityOrder::INSTANCE;
}

const GuiServerSitesOrder* GuiServerSitesOrder::readFrom(QSettings& settings)
{
    const QString stored = settings.value(SERVER_SITES_ORDER_KEY, QString()).toString();
    // Building the list also refreshes the usage and proximity orders, even if another order turns
    // out to be stored.
    const QList<const GuiServerSitesOrder*> orders = ALLORDERSLIST();
    // All source names are tried before any translated one, so a translation that happens to equal
    // another order's source name cannot win.
    for (const GuiServerSitesOrder* order : orders) {
        if (order->getUntranslatedName() == stored) {
            return order;
        }
    }
    // Older versions stored the name as translated then; it still reads
    // back while the language is the same.
    for (const GuiServerSitesOrder* order : orders) {
        if (order->getDisplayName() == stored) {
            return order;
        }
    }
    return CUSTOMFIRSTORDER();
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getAlphabeticalStrongOrder()
{
    return [](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        return threeWay(QString::compare(alphabeticalKey(a), alphabeticalKey(b), Qt::CaseSensitive));
    };
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getReversalAlphabeticalStrongOrder()
{
    return [](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        return -threeWay(QString::compare(alphabeticalKey(a), alphabeticalKey(b), Qt::CaseSensitive));
    };
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getProximityStrongOrder(GeoLocation from)
{
    // The start location is captured by value; a new location needs a new strong order. Distances
    // of 300 and 1200 give -1, so the nearer site a goes first.
    return [from](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        const double distanceA = from.distanceEarth(a.getLocation());
        const double distanceB = from.distanceEarth(b.getLocation());
        // A distance that is not a number decides nothing.
        if (distanceA < distanceB) {
            return -1;
        }
        if (distanceB < distanceA) {
            return 1;
        }
        return 0;
    };
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getPinnedIpStrongOrder()
{
    return [](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        return firstThose(a.hasPinnedIp(), b.hasPinnedIp());
    };
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getDedicatedIpStrongOrder()
{
    return [](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        return firstThose(a.hasDedicatedIp(), b.hasDedicatedIp());
    };
}

GuiServerSitesOrder::StrongOrder GuiServerSitesOrder::getUsageFrecuencyStrongOrder(QMap<QString, unsigned int> counts)
{
    // Works on its own copy of the counts. A site without an entry counts as 0 and so follows the
    // used ones. The counts are compared, not subtracted, because unsigned 2 - 5 would wrap to a
    // huge number.
    return [counts](const ServerSiteDetails& a, const ServerSiteDetails& b) {
        const unsigned int countA = counts.value(a.getId(), 0);
        const unsigned int countB = counts.value(b.getId(), 0);
        if (countA > countB) {
            return -1;
        }
        if (countA < countB) {
            return 1;
        }
        return 0;
    };
}

// A dedicated IP outranks a pinned one, and the name only settles what both leave open.
CustomFirstOrder::CustomFirstOrder()
    : GuiServerSitesOrder(QT_TRANSLATE_NOOP("QObject", "Custom First"),
                          {getDedicatedIpStrongOrder(), getPinnedIpStrongOrder(), getAlphabeticalStrongOrder()})
{
}

AlphabeticalOrder::AlphabeticalOrder()
    : GuiServerSitesOrder(QT_TRANSLATE_NOOP("QObject", "Alphabetical"), {getAlphabeticalStrongOrder()})
{
}

ReverseAlphabeticalOrder::ReverseAlphabeticalOrder()
    : GuiServerSitesOrder(QT_TRANSLATE_NOOP("QObject", "Reverse Alph."), {getReversalAlphabeticalStrongOrder()})
{
}

// Until the first refresh the chain is empty and the comparator treats all sites as equal.
UsageFrecuencyOrder::UsageFrecuencyOrder()
    : GuiServerSitesOrder(QT_TRANSLATE_NOOP("QObject", "Usage"), {})
{
}

void UsageFrecuencyOrder::refreshUserStatistics()
{
    // The alphabetical link orders sites with equal counts, such as those never used.
    m_strongOrders = {getUsageFrecuencyStrongOrder(UserStatistics::getUserStatistics()->getServerFrecuencyUsage()),
                      getAlphabeticalStrongOrder()};
}

ProximityOrder::ProximityOrder()
    : GuiServerSitesOrder(QT_TRANSLATE_NOOP("QObject", "Proximity"), {})
{
}

// Reads the settings on each call, so the order becomes valid as soon as a location is stored.
// PROXIMITYORDER hands the order out without this check.
bool ProximityOrder::isValid() const
{
    return GuiSettings().hasMyLocation();
}

void ProximityOrder::setGeoLocation(GeoLocation location)
{
    // The whole chain is replaced, not extended, so repeated calls leave no link with an old
    // location behind.
    m_strongOrders = {getProximityStrongOrder(location), getAlphabeticalStrongOrder()};
}

void ProximityOrder::refreshGeoLocation(GuiSettings& settings)
{
    setGeoLocation(settings.getMyLocation());
}
