/*
 * Tests the path by which a WebConfigSource fetches a version line from a local service, then the
 * archive that line names, and installs it. Each test starts from a directory holding trust files
 * recorded as version 0, puts a line and usually an archive on the fixture, and lets one source
 * run until it is no longer busy. The outcome is read from outside: emitted signals, files on
 * disk, QSettings and the requests the fixture recorded. Refused input must leave disk and
 * settings as init() left them, so the snapshot taken there is the baseline for the later
 * comparisons.
 */
#include "support/testsupport.h"

#include "config/configzip.h"
#include "config/webconfigsource.h"
#include "fixtures/configbuilder.h"
#include "fixtures/servicefixture.h"
#include "fixtures/trustconfiguration.h"
#include "tools/zipwriter.h"
#include "web/securenetworkaccessmanager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>

using TestSupport::ConfigBuilder;
using Signature = ServiceFixture::Signature;
using Response = ServiceFixture::Response;

namespace {
// Maps file name to content for the top level of a directory only; subdirectories are not entered.
// A file that can't be opened is left out, and a missing directory gives an empty map, so
// comparing two results checks both names and bytes.
QMap<QString, QByteArray> readTree(const QString& path)
{
    QMap<QString, QByteArray> files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.absoluteFilePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            files.insert(name, file.readAll());
        }
    }
    return files;
}

// The custom bytes are stored whatever the signature kind is; the callers here supply them only
// together with Signature::Custom.
Response signedAs(const QByteArray& body, Signature signature, const QByteArray& custom = QByteArray())
{
    Response response = Response::text(body);
    response.signature = signature;
    response.customSignature = custom;
    return response;
}

// Random bytes do not compress, so stored members keep an archive's size
// exact; the last member absorbs the difference to the size wanted.
QByteArray archiveOfSize(qint64 size)
{
    // Four chunks of 1000000 bytes make a fixed base of 4000000 bytes, and only the last member
    // varies in length. The random content differs from call to call, but the lengths do not,
    // which is what lets two builds be compared by size.
    auto build = [](qint64 lastSize) {
        ZipWriter writer;
        QByteArray chunk(1000000, Qt::Uninitialized);
        for (int i = 0; i < 4; ++i) {
            // fillRange() counts 32-bit words, so 1000000 bytes are 250000 words. The chunk size
            // has to stay a multiple of 4, or the tail would keep uninitialized bytes.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            writer.add("filler-" + QByteArray::number(i), chunk, ZipWriter::Stored);
        }
        writer.add("filler-last", QByteArray(lastSize, 'x'), ZipWriter::Stored);
        return writer.archive();
    };
    // The overhead is the four chunks plus all zip bookkeeping, measured with an empty last
    // member. For a wanted size of 4999998, the last member gets 4999998 minus that figure. The
    // size asked for must not be below the overhead, since a negative length would give an empty
    // member and an archive larger than wanted.
    const qint64 overhead = build(0).size();
    return build(size - overhead);
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so no row sees what another one installed. The sources are locals of the tests and are gone
// before cleanup() drops the manager they use.
class TestWebConfigSource : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<SecureNetworkAccessManager> m_manager;
    // Directory content recorded by init() once the trust files are written;
    // verifyNothingInstalled() compares against it.
    QMap<QString, QByteArray> m_installedBefore;

    QString installDir() const { return ConfigZip::installDirectory(); }

    // The trust files (pinning the fixture) plus one server list, as the
    // service would publish them.
    ConfigBuilder newConfig() const
    {
        // Starting from the files on disk makes config.files() the complete tree expected after an
        // install, not just the added list. It reads the directory at the time of the call, so
        // call it before a check changes the content.
        return ConfigBuilder::fromDirectory(installDir()).set("configs2.csv", "USA;Dallas;a-UDP.ovpn;a-TCP.ovpn;no;no\n");
    }

    std::unique_ptr<WebConfigSource> makeSource(QNetworkAccessManager* manager = nullptr)
    {
        // With no argument the secure manager from init() is used. The source gets a raw pointer,
        // so a manager passed in has to outlive it.
        return std::make_unique<WebConfigSource>(manager ? manager : m_manager.get(), "HalvorenDesktop",
                                                 SemVer("1.0.0"), m_service->url("/Config/default.txt").toString());
    }

    // Serves the archive and a line naming it.
    QByteArray publish(const QByteArray& archive, int version = 5, const Response& archiveResponse = Response())
    {
        // The line is computed from the same bytes that are served, so the digest matches unless a
        // test replaces one of the two afterwards.
        const QByteArray line = ConfigBuilder::versionLine(version, archive, m_service->url("/Config/default.zip").toString());
        m_service->serveVersionLine(line);
        Response response = archiveResponse;
        // An empty body means "serve the archive itself", which is how the default Response()
        // works. A response with its own body, such as one from signedAs(), is served as given.
        if (response.body.isEmpty()) {
            response.body = archive;
        }
        m_service->route("GET", "/Config/default.zip", response);
        return line;
    }

    // Busy must already be true when checkForUpdate() returns; otherwise the wait below could
    // succeed before anything had happened. The wait spins the event loop, which lets the requests
    // proceed.
    void runCheck(WebConfigSource& source)
    {
        source.checkForUpdate();
        QVERIFY(source.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!source.isBusy(), 20000);
    }

    void verifyNothingInstalled()
    {
        // The version alone would not be enough: toInt() also gives 0 for a missing key, so the
        // files are compared byte for byte as well.
        QCOMPARE(readTree(installDir()), m_installedBefore);
        QCOMPARE(QSettings().value("config/version").toInt(), 0);
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        // As after the shipped install: the directory holds the trust
        // files, recorded as version 0.
        QVERIFY(TrustConfiguration::pinningServiceLeaf().write(installDir()));
        QSettings().setValue("config/version", 0);
        // Has to come after the trust files are written, or they would later look like an unwanted
        // install.
        m_installedBefore = readTree(installDir());

        m_service = std::make_unique<ServiceFixture>();
        QVERIFY(m_service->listen());
        m_manager = std::make_unique<SecureNetworkAccessManager>();
    }

    void cleanup()
    {
        // The client side goes first, while the service it talks to still exists.
        m_manager.reset();
        m_service.reset();
    }

    void newerConfigIsInstalledOnce()
    {
        const ConfigBuilder config = newConfig();
        const QByteArray archive = config.archive();
        publish(archive, 5);
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        QSignalSpy errors(source.get(), &WebConfigSource::errorMessage);

        runCheck(*source);
        QCOMPARE(downloaded.count(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readTree(installDir()), config.files());
        QSettings settings;
        QCOMPARE(settings.value("config/version").toInt(), 5);
        // The stored digest is the MD5 of the whole archive in lower-case hex, not of the unpacked
        // files.
        QCOMPARE(settings.value("config/md5sum").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex()));
        // The format string must match the one used for storing the time; a mismatch gives an
        // invalid date, which the next check catches.
        const QDateTime checked
            = QDateTime::fromString(settings.value("config/last-check").toString(), "dd.MM.yyyy hh:mm:ss");
        QVERIFY(checked.isValid());
        QVERIFY(qAbs(checked.secsTo(QDateTime::currentDateTime())) < 60);

        // The two requests identify themselves differently: the one for the line carries version
        // and system, the one for the archive the bare name.
        QCOMPARE(m_service->requests("/Config/default.txt").first().header("User-Agent"),
                 QByteArray("HalvorenDesktop/v1.0.0 (MacOSX)"));
        QCOMPARE(m_service->requests("/Config/default.zip").first().header("User-Agent"), QByteArray("HalvorenDesktop"));

        // The same line again: nothing to fetch, only the check is noted.
        settings.remove("config/last-check");
        runCheck(*source);
        // The fixture's record covers both runs, so a count of 1 means the second run did not ask
        // for the archive.
        QCOMPARE(m_service->requests("/Config/default.zip").size(), 1);
        QCOMPARE(downloaded.count(), 1);
        QVERIFY(QSettings().contains("config/last-check"));
    }

    void refusedBodies_data()
    {
        QTest::addColumn<bool>("onArchive");
        QTest::addColumn<int>("signature");
        QTest::addColumn<QByteArray>("custom");
        QTest::newRow("line unsigned") << false << int(Signature::None) << QByteArray();
        QTest::newRow("line wrongly signed") << false << int(Signature::Wrong) << QByteArray();
        QTest::newRow("line signature of 87") << false << int(Signature::TooShort) << QByteArray();
        QTest::newRow("line signature of 89") << false << int(Signature::TooLong) << QByteArray();
        QTest::newRow("line signature empty") << false << int(Signature::Custom) << QByteArray();
        QTest::newRow("archive unsigned") << true << int(Signature::None) << QByteArray();
        QTest::newRow("archive wrongly signed") << true << int(Signature::Wrong) << QByteArray();
        QTest::newRow("archive signature of 87") << true << int(Signature::TooShort) << QByteArray();
        QTest::newRow("archive signature of 89") << true << int(Signature::TooLong) << QByteArray();
        // 88 characters is the length between the refused 87 and 89, so this row has the right
        // length and can fail only on content: '*' is not in the base64 alphabet.
        QTest::newRow("archive signature not base64")
            << true << int(Signature::Custom) << QByteArray(88, '*');
    }

    void refusedBodies()
    {
        QFETCH(bool, onArchive);
        QFETCH(int, signature);
        QFETCH(QByteArray, custom);
        const QByteArray archive = newConfig().archive();
        const QByteArray line = publish(archive, 5, onArchive ? signedAs(archive, Signature(signature), custom) : Response());
        if (!onArchive) {
            // Must follow publish(), whose properly served line it replaces with the same text
            // under the row's signature.
            m_service->serveVersionLine(signedAs(line, Signature(signature), custom));
        }
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);

        runCheck(*source);
        QCOMPARE(downloaded.count(), 0);
        verifyNothingInstalled();
        // Only a line that was authenticated and parsed counts as a check.
        QCOMPARE(QSettings().contains("config/last-check"), onArchive);
        // A refused line stops the check before the archive is requested; a refused archive has
        // necessarily been fetched once.
        QCOMPARE(m_service->requests("/Config/default.zip").size(), onArchive ? 1 : 0);
    }

    // The rows sit on both sides of each limit: a line passes at 998 bytes and fails at 999, an
    // archive passes at 4999998 and fails at 4999999. The larger sizes cover bodies far beyond the
    // limit.
    void bodySizeLimits_data()
    {
        QTest::addColumn<bool>("onArchive");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("installed");
        QTest::newRow("line of 998 bytes") << false << 998 << true;
        QTest::newRow("line of 999 bytes") << false << 999 << false;
        QTest::newRow("line of 5000 bytes") << false << 5000 << false;
        QTest::newRow("archive of 4999998 bytes") << true << 4999998 << true;
        QTest::newRow("archive of 4999999 bytes") << true << 4999999 << false;
        QTest::newRow("archive of 12000000 bytes") << true << 12000000 << false;
    }

    void bodySizeLimits()
    {
        QFETCH(bool, onArchive);
        QFETCH(int, size);
        QFETCH(bool, installed);
        QByteArray archive = onArchive ? archiveOfSize(size) : newConfig().archive();
        // The rows next to the limit need a real archive, so that size is the only thing that can
        // decide between them. Far above it the content does not matter.
        if (onArchive && size > 5000000) {
            // Not a valid archive, only a large body.
            archive = QByteArray(size, 'z');
        }
        QByteArray line = publish(archive, 5);
        // A line of 90 bytes, for example, gets 908 spaces to reach 998. The size wanted must not
        // be smaller than the line itself.
        if (!onArchive) {
            // White space around the line is removed before it is parsed.
            line += QByteArray(size - line.size(), ' ');
            m_service->serveVersionLine(line);
        }
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);

        runCheck(*source);
        QCOMPARE(downloaded.count(), installed ? 1 : 0);
        QCOMPARE(QSettings().value("config/version").toInt(), installed ? 5 : 0);
    }

    void md5MismatchInstallsNothing()
    {
        const QByteArray archive = newConfig().archive();
        // The digest in the line belongs to different bytes than the archive served. The archive
        // is therefore fetched once and then dropped, without an error message.
        m_service->serveVersionLine(ConfigBuilder::versionLine(5, "other bytes", m_service->url("/Config/default.zip").toString()));
        m_service->route("GET", "/Config/default.zip", Response::text(archive));
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        QSignalSpy errors(source.get(), &WebConfigSource::errorMessage);

        runCheck(*source);
        QCOMPARE(m_service->requests("/Config/default.zip").size(), 1);
        QCOMPARE(downloaded.count(), 0);
        QCOMPARE(errors.count(), 0);
        verifyNothingInstalled();
    }

    void installFailureIsReported()
    {
        // The line is built from these same bytes, so the digest agrees and the failure comes only
        // at unpacking. Unlike a digest mismatch, this is reported through errorMessage, with a
        // title and a text.
        publish("this is no zip archive", 5);
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        QSignalSpy errors(source.get(), &WebConfigSource::errorMessage);

        runCheck(*source);
        QCOMPARE(downloaded.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Error handling the config zip file"));
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("FATAL: Can not unzip the data"));
        verifyNothingInstalled();
    }

    void unusableLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::newRow("two fields") << QByteArray("5*abc") << 200;
        QTest::newRow("empty body") << QByteArray() << 200;
        QTest::newRow("not found") << QByteArray("not here") << 404;
    }

    void unusableLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, status);
        // No archive route is set up, because none of these lines may lead to a request for one.
        m_service->serveVersionLine(Response::text(line, status));
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        runCheck(*source);
        QCOMPARE(downloaded.count(), 0);
        QVERIFY(!QSettings().contains("config/last-check"));
        QVERIFY(m_service->requests("/Config/default.zip").isEmpty());
    }

    // A check asked for while the line or the archive is on its way is
    // dropped.
    void checkWhileBusyIsDropped()
    {
        const QByteArray archive = newConfig().archive();
        const QByteArray line = publish(archive, 5);
        Response slowLine = Response::text(line);
        // The delay keeps the line outstanding long enough for the second checkForUpdate() to
        // arrive while the source is busy.
        slowLine.delayMs = 300;
        m_service->serveVersionLine(slowLine);
        Response slowArchive = Response::text(archive);
        slowArchive.delayMs = 300;
        m_service->route("GET", "/Config/default.zip", slowArchive);
        auto source = makeSource();
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);

        source->checkForUpdate();
        source->checkForUpdate();
        // Once the archive request is recorded, the source is in its second phase, and the delayed
        // reply holds it there for the third call.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests("/Config/default.zip").size(), 1, 10000);
        QVERIFY(source->isBusy());
        source->checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(!source->isBusy(), 10000);
        // One line request in total shows that neither extra call started a check or was queued
        // for later.
        QCOMPARE(m_service->requests("/Config/default.txt").size(), 1);
        QCOMPARE(downloaded.count(), 1);
    }

    void otherManagersNeverInstall()
    {
        // Line and archive are the same kind that newerConfigIsInstalledOnce() installs, so the
        // plain manager is the only difference. It is declared before the source and so outlives
        // it.
        publish(newConfig().archive(), 5);
        QNetworkAccessManager plain;
        auto source = makeSource(&plain);
        QSignalSpy downloaded(source.get(), &WebConfigSource::newConfigWasDownloaded);
        runCheck(*source);
        QCOMPARE(downloaded.count(), 0);
        QVERIFY(!QSettings().contains("config/last-check"));
        verifyNothingInstalled();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the class definition.
HALVOREN_TEST_MAIN(TestWebConfigSource)
#include "tst_webconfigsource.moc"
