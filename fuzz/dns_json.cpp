// "dns.json" and its local cache "dns_local.json", one reader for both.
// Whatever it reads answers with addresses only, reads back the same from
// the text it writes, and its cache is written only where the cache lives.

#include "config/dnsjson.h"
#include "support/appfuzz.h"

#include <QJsonArray>
#include <QJsonDocument>

// Resolves a list of hosts with a DnsJson made from the input and keeps the answers as the
// reference. A second object, made from the text the first one writes, must give the same answers
// and time. For odd mode bytes a third, loaded from the cache on disk, must give the same answers
// too. The answers are matched by position, so the host list must not change after the first loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const QByteArray json = Fuzz::toBytes(input.rest());
    const DnsJson dns(json);

    QStringList hosts = dns.json.value(DnsJson::JSON_RESOLVE).toObject().keys();
    // Fixed hosts beside the input's own keys, so that a name, a literal address and an empty
    // string are asked for even when the input has no entries.
    hosts << QStringLiteral("vpn.halvoren.example") << QStringLiteral("192.0.2.1") << QString();
    QList<QList<QHostAddress>> answers;
    for (const QString& host : hosts) {
        const QList<QHostAddress> addresses = dns.resolve(host);
        for (const QHostAddress& address : addresses)
            FUZZ_CHECK(!address.isNull(), "a null address for " + host.toStdString());
        answers.append(addresses);
    }
    const QDateTime lastUpdate = dns.lastUpdate();

    const DnsJson again(dns.getCurrentData());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        FUZZ_CHECK(again.resolve(hosts[i]) == answers[i], "the written text resolves differently");
    FUZZ_CHECK(again.lastUpdate() == lastUpdate, "the written text has another time");

    if (mode & 1) {
        const QFileInfo cache = DnsJson::getLocalDnsjsonFileInfo();
        const QString cacheDir = QDir(root).relativeFilePath(cache.absolutePath());
        const auto outside = [&]() {
            QStringList entries;
            for (const QString& entry : Fuzz::treeOf(root)) {
                // The second condition leaves out the cache directory itself and its parents,
                // which may first appear with the save: for "a/b" the entries "a" and "a/b" are
                // skipped.
                if (!entry.startsWith(cacheDir + QLatin1Char('/')) && !cacheDir.startsWith(entry))
                    entries.append(entry);
            }
            return entries;
        };
        const QStringList before = outside();
        dns.saveToLocalCache();
        FUZZ_CHECK(outside() == before, "written outside the cache directory");
        const DnsJson cached = DnsJson::getLocalDnsCache();
        for (qsizetype i = 0; i < hosts.size(); ++i)
            FUZZ_CHECK(cached.resolve(hosts[i]) == answers[i], "the cache resolves differently");
        // Removes the cache again, so that this input's entries are not left on disk for the next
        // one.
        FUZZ_CHECK(DnsJson::cleanLocalDNSCache(), "the cache stays");
    }
    return 0;
}
