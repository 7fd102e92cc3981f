#include "support/testsupport.h"

#include "backend/unbound.h"
#include "backend/unbounddnslookup.h"
#include "fixtures/dnsserverfixture.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unbound.h>
#include <unistd.h>

#include <memory>

namespace {
const int ANSWER_TIMEOUT_MS = 20000;
const QHostAddress HOSTS_ADDRESS(QStringLiteral("192.0.2.98"));
const QHostAddress RESOLV_CONF_ADDRESS(QStringLiteral("192.0.2.99"));
const QString HOSTS_ONLY = QStringLiteral("hostsonly.vpn.halvoren.example");

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

// The first A record of a synchronous look-up of a context of our own; a
// null address when there is none.
QHostAddress resolveWith(ub_ctx* ctx, const QString& name)
{
    ub_result* result = nullptr;
    QHostAddress address;
    if (ub_resolve(ctx, name.toUtf8().constData(), 1, 1, &result) == 0 && result->havedata && result->len[0] == 4) {
        address = QHostAddress(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(result->data[0])));
    }
    if (result != nullptr) {
        ub_resolve_free(result);
    }
    return address;
}
} // namespace

// Checks that the resolver reads neither the hosts file nor resolv.conf.
// The test thread moves into network and mount namespaces of its own, where
// its files stand in for /etc/hosts and /etc/resolv.conf and a catch-all
// server listens on 127.0.0.1:53, the server resolv.conf names. Nothing of
// it is seen outside the test process. Needs root.
class TestUnboundIsolation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (geteuid() != 0) {
            QSKIP("needs root for a private network and mount namespace");
        }
        const QString reason = DnsServerFixture::unavailableReason();
        if (!reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        QVERIFY2(unshare(CLONE_NEWNET | CLONE_NEWNS) == 0, qPrintable(systemError("unshare")));
        // Private first: a bind mount must never reach the host's namespace.
        QVERIFY2(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
                 qPrintable(systemError("making mounts private")));
        QVERIFY2(bringLoopbackUp(), qPrintable(systemError("loopback up")));

        QVERIFY(m_files.isValid());
        const QString hosts = m_files.filePath(QStringLiteral("hosts"));
        const QString resolvConf = m_files.filePath(QStringLiteral("resolv.conf"));
        QVERIFY(TestSupport::writeFile(hosts, HOSTS_ADDRESS.toString().toUtf8() + ' ' + HOSTS_ONLY.toUtf8()
                                                  + "\n192.0.2.97 " + DnsServerFixture::ONE_ADDRESS.toUtf8() + '\n'));
        QVERIFY(TestSupport::writeFile(resolvConf, "nameserver 127.0.0.1\n"));
        QVERIFY2(mount(qPrintable(hosts), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0,
                 qPrintable(systemError("bind mount of hosts")));
        QVERIFY2(mount(qPrintable(resolvConf), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0,
                 qPrintable(systemError("bind mount of resolv.conf")));

        m_resolvConfServer = std::make_unique<DnsServerFixture>(QList<DnsServerFixture::Record>());
        m_resolvConfServer->setCatchAll(RESOLV_CONF_ADDRESS);
        QVERIFY2(m_resolvConfServer->start(QHostAddress(QHostAddress::LocalHost), 53),
                 qPrintable(m_resolvConfServer->error()));
        QVERIFY2(m_dns.start(), qPrintable(m_dns.error()));
        Unbound::setForwarderPort(m_dns.port());
    }

    // Would the resolver read them, it would find these answers.
    void theFilesWouldBeFound()
    {
        ub_ctx* withHosts = ub_ctx_create();
        QCOMPARE(ub_ctx_hosts(withHosts, nullptr), 0);
        QCOMPARE(resolveWith(withHosts, HOSTS_ONLY), HOSTS_ADDRESS);
        ub_ctx_delete(withHosts);

        QVERIFY(resolvConfServerAsked(QStringLiteral("control.example")));
    }

    void lookupsAskOnlyTheForwarders()
    {
        const QStringList askedBefore = m_resolvConfServer->queries();
        UnboundDnsLookup lookup({ m_dns.address() });
        QSignalSpy finished(&lookup, &UnboundDnsLookup::finished);
        auto lookUp = [&](const QString& name) {
            lookup.setName(name);
            lookup.lookup();
            return finished.wait(ANSWER_TIMEOUT_MS);
        };

        QVERIFY(lookUp(HOSTS_ONLY));
        QCOMPARE(lookup.errorString(), QStringLiteral("RESOLVER Non-Existent Domain"));
        QVERIFY(lookup.hostAddressRecords().isEmpty());

        QVERIFY(lookUp(DnsServerFixture::ONE_ADDRESS));
        QCOMPARE(lookup.hostAddressRecords(), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));

        // Were resolv.conf's server among the forwarders, some of these would
        // reach it.
        for (int i = 0; i < 8; ++i) {
            QVERIFY(lookUp(QStringLiteral("absent-%1.vpn.halvoren.example").arg(i)));
            QCOMPARE(lookup.error(), Unbound::ERROR_RESOLVER);
        }
        // The server logs in order: once this question shows, any earlier
        // one would have shown too.
        QVERIFY(resolvConfServerAsked(QStringLiteral("end-marker.example")));
        QCOMPARE(m_resolvConfServer->queries(), askedBefore + QStringList { "end-marker.example A" });
    }

private:
    // Asks the server resolv.conf names, through a context that reads
    // resolv.conf, and waits until the server has logged the question.
    bool resolvConfServerAsked(const QString& name)
    {
        ub_ctx* withResolvConf = ub_ctx_create();
        const bool read = ub_ctx_resolvconf(withResolvConf, nullptr) == 0;
        const QHostAddress answer = resolveWith(withResolvConf, name);
        ub_ctx_delete(withResolvConf);
        if (!read || answer != RESOLV_CONF_ADDRESS) {
            return false;
        }
        const QDeadlineTimer deadline(ANSWER_TIMEOUT_MS);
        while (!m_resolvConfServer->queries().contains(name + QStringLiteral(" A"))) {
            if (deadline.hasExpired()) {
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    static bool bringLoopbackUp()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) {
            return false;
        }
        ifreq request {};
        strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags |= IFF_UP;
        up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        close(fd);
        return up;
    }

    QTemporaryDir m_files;
    std::unique_ptr<DnsServerFixture> m_resolvConfServer;
    DnsServerFixture m_dns;
};

HALVOREN_TEST_MAIN(TestUnboundIsolation)
#include "tst_unboundisolation.moc"
