// The bundle's openvpn adapter in front of the engine: what the engine is
// started with. A copy of the adapter runs beside a stand-in engine that
// prints its arguments.

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Runs a copy of the openvpn adapter as a child process and compares its exit code, its error text
// and the arguments it passes on. initTestCase() puts the adapter and a shell script named
// openvpn-engine into one temporary directory, so it has to succeed before run() can start
// anything. The script prints its arguments one to a line, and run() splits that output back into
// a list for the tests.
class TestOpenVpnAdapter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    struct Run
    {
        // Stays -1 when the adapter does not start or finish, which matches neither the 0 nor the
        // 1 the tests expect.
        int exitCode = -1;
        QStringList engineArguments;
        QByteArray err;
    };

    Run run(const QStringList& arguments)
    {
        QProcess process;
        process.start(m_dir.filePath("openvpn"), arguments);
        Run result;
        if (!process.waitForFinished(30000))
            return result;
        result.exitCode = process.exitCode();
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // The split drops the empty piece after the last line feed. An empty argument would vanish
        // with it, so the tables use none.
        result.engineArguments = out.split('\n', Qt::SkipEmptyParts);
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::copy(TestSupport::bundleDir() + "/Contents/Helpers/openvpn", m_dir.filePath("openvpn")));
        // The quoted "$@" keeps "/x y" one argument, and printf repeats its format for every
        // argument.
        QVERIFY(TestSupport::writeFile(m_dir.filePath("openvpn-engine"), "#!/bin/sh\nprintf '%s\\n' \"$@\"\n"));
        // The script needs the read bit as well, because the shell opens it to run it.
        for (const char* name : {"openvpn", "openvpn-engine"})
            QVERIFY(QFile::setPermissions(m_dir.filePath(name), QFile::ReadOwner | QFile::ExeOwner));
    }

    void translatesArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("engine");
        // --ncp-disable disappears, the one --cipher pair becomes two pairs with the same value,
        // and --auth keeps its place after them.
        QTest::newRow("fixed cipher, with the fallback for servers that do not negotiate")
            << QStringList{"--config", "a.ovpn", "--ncp-disable", "--cipher", "AES-256-CBC", "--auth", "SHA256"}
            << QStringList{"--config", "a.ovpn", "--data-ciphers", "AES-256-CBC", "--data-ciphers-fallback",
                           "AES-256-CBC", "--auth", "SHA256"};
        QTest::newRow("other options unchanged")
            << QStringList{"--cd", "/x y", "--tls-version-min", "1.2"}
            << QStringList{"--cd", "/x y", "--tls-version-min", "1.2"};
    }

    void translatesArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, engine);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.engineArguments, engine);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("ncp-disable alone") << QStringList{"--ncp-disable", "--auth", "SHA1"}
                                           << QByteArray("openvpn: --ncp-disable is understood only when --cipher "
                                                         "follows it\n");
        QTest::newRow("scramble") << QStringList{"--scramble", "xormask", "a"}
                                  << QByteArray("openvpn: --scramble is not supported by this openvpn; choose a "
                                                "connection without scrambling\n");
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, message);
        // The script would have printed the arguments, so empty output shows that the refusal came
        // before the engine.
        QVERIFY(result.engineArguments.isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestOpenVpnAdapter)
#include "tst_openvpnadapter.moc"
