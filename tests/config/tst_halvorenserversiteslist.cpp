/*
 * Exercises a list of server sites: finding one by id, appending, and staying separate from its
 * copies. Before each test, init() empties the settings and points the config directory at a
 * temporary one, which site() then reads while it builds an entry. Two Dallas sites share the id
 * USA-Dallas, so udpFileOf() tells them apart by their UDP file name.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/halvorenserversiteslist.h"
#include "model/tunneltype.h"

#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
// Sites that tell apart by their city file names even when their ids agree.
HalvorenServerSite site(const QString& city, const QString& udpFile = QString())
{
    BackendSettings settings;
    return HalvorenServerSite::publicOpenVpnServerSite("USA", city, udpFile, QString(), false, false,
                                                       settings.configDir(), {}, {}, GeoLocation(), settings);
}

QString udpFileOf(const HalvorenServerSite& site)
{
    return site.getOpenVpnConfigFile(ServerSiteProperties::UDP).fileName();
}
} // namespace

class TestHalvorenServerSitesList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        // The clearing comes first, as it would otherwise remove the directory set below.
        TestSupport::clearSettings();
        QSettings().setValue("config/configDir", m_dir.path());
    }

    void lookUpById()
    {
        HalvorenServerSitesList list({site("Dallas", "first.ovpn"), site("Austin"), site("Dallas", "second.ovpn")});
        QCOMPARE(list.size(), 3);
        QVERIFY(list.isServerSiteWithIdPresent("USA-Dallas"));
        QVERIFY(!list.isServerSiteWithIdPresent("usa-dallas"));

        // The first of two sites with one id, as a copy and by reference.
        QCOMPARE(udpFileOf(list.getServerSiteById("USA-Dallas")), "first.ovpn");
        HalvorenServerSite& reference = list.getReferenceToServerSiteByIdOrThrowException("USA-Dallas");
        QCOMPARE(udpFileOf(reference), "first.ovpn");
        // Compares addresses: a copy of the first element would pass the name check above, but
        // writing to it would not change the list.
        QVERIFY(&reference == &list[0]);

        list.append(site("Houston"));
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.getAllServers().last().getId(), "USA-Houston");
    }

    void unknownId()
    {
        HalvorenServerSitesList list({site("Dallas")});
        const HalvorenServerSite null = list.getServerSiteById("USA-Austin");
        QCOMPARE(null.getId(), "-");
        for (const TunnelType* type : TunnelType::tunnelTypes()) {
            QVERIFY(!null.isTunnelSupported(*type));
        }
        QVERIFY(null == HalvorenServerSite());
        // A default site has the id "-", so looking that id up in an empty list gives an equal
        // site; the id alone does not show that something was found.
        QVERIFY(HalvorenServerSitesList().getServerSiteById("-") == HalvorenServerSite());

        try {
            list.getReferenceToServerSiteByIdOrThrowException("USA-Austin");
            // QFAIL returns from the test, so a call that does not throw cannot pass unnoticed.
            QFAIL("no exception for an unknown id");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "No ServerSite with the id: USA-Austin");
        }
    }

    // Copies share the sites until one of them changes one.
    void copiesAreIndependent()
    {
        HalvorenServerSitesList list({site("Dallas")});
        const HalvorenServerSitesList copy = list;
        const QList<HalvorenServerSite> sites = list.getAllServers();
        BackendSettings settings;
        settings.setHasFavorite("USA-Dallas");

        // The favourite was stored after both copies were taken, and refresh() brings it into this
        // one element; the copies must still show the old state.
        list[0].refresh(settings);
        QVERIFY(list[0].hasFavorite());
        QVERIFY(!copy.getServerSiteById("USA-Dallas").hasFavorite());
        QVERIFY(!HalvorenServerSite(sites.first()).hasFavorite());

        list.getReferenceToServerSiteByIdOrThrowException("USA-Dallas") = site("Austin");
        QVERIFY(copy.isServerSiteWithIdPresent("USA-Dallas"));
        QVERIFY(!list.isServerSiteWithIdPresent("USA-Dallas"));
    }
};

HALVOREN_TEST_MAIN(TestHalvorenServerSitesList)
#include "tst_halvorenserversiteslist.moc"
