// The log handlers in this process: sizes for people, the null handler, and
// the file handler's own behaviour while it writes. The rotation at start
// is tested on the program itself (tst_brellwick).

#include "support/testsupport.h"

#include "app/abstractmessagehandler.h"
#include "app/filemessagehandler.h"
#include "app/nullmessagehandler.h"
#include "fixtures/logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString logDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}

QString logFile(const QString& name)
{
    return logDirectory() + QLatin1Char('/') + name;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QtMessageHandler installedHandler()
{
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    return current;
}
} // namespace

class TestLogHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qSetMessagePattern(QStringLiteral("%{if-debug}D%{endif}%{if-warning}W%{endif} %{message}")); }

    void init() { QDir(logDirectory()).removeRecursively(); }

    void humanReadableByte_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << quint64(0) << "0 B";
        QTest::newRow("512") << quint64(512) << "512 B";
        QTest::newRow("1023") << quint64(1023) << "1023 B";
        QTest::newRow("1024") << quint64(1024) << "1.000 KiB";
        QTest::newRow("1536") << quint64(1536) << "1.500 KiB";
        QTest::newRow("1 MiB") << quint64(1048576) << "1.000 MiB";
        QTest::newRow("20 MiB") << quint64(20971520) << "20.000 MiB";
        QTest::newRow("1 GiB - 1") << quint64(1073741823) << "1024.000 MiB";
        QTest::newRow("1 TiB") << (quint64(1) << 40) << "1.000 TiB";
        QTest::newRow("1 EiB") << (quint64(1) << 60) << "1.000 EiB";
        QTest::newRow("largest") << ~quint64(0) << "16.000 EiB";
    }
    void humanReadableByte()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AbstractMessageHandler::humanReadableByte(bytes), text);
    }

    // Nothing reaches any output while it is installed; afterwards Qt's own
    // output is back.
    void nullHandler()
    {
        LogCapture log;
        {
            NullMessageHandler handler;
            QVERIFY(installedHandler() == &NullMessageHandler::nullMessageHandler);
            qDebug() << "dropped line";
            qWarning() << "dropped warning";
        }
        QVERIFY(installedHandler() != &NullMessageHandler::nullMessageHandler);
        QCOMPARE(log.matching(QStringLiteral("NullMessageHandler: no log supported")).size(), 1);
        QVERIFY(log.matching(QStringLiteral("dropped")).isEmpty());
    }

    void fileHandlerWritesOwnerOnly()
    {
        LogCapture log;
        {
            FileMessageHandler handler;
            QVERIFY(handler.isInstalled());
            QCOMPARE(FileMessageHandler::currentHandler, &handler);
            qDebug() << "first line";
            qWarning() << "second line";
        }
        QCOMPARE(FileMessageHandler::currentHandler, nullptr);
        const QByteArray text = readAll(logFile(QStringLiteral("log_0.txt")));
        QVERIFY2(text.startsWith("D first line\nW second line\n"), text.constData());
        QVERIFY(text.contains("D FileMessageHandler: closing log file\n"));
        QVERIFY(!text.contains("installing"));
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler: installing...")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler: back to previous log message handler")).size(), 1);
        QVERIFY(log.matching(QStringLiteral("first line")).isEmpty());
        QCOMPARE(QFileInfo(logFile(QStringLiteral("log_0.txt"))).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // More than the limit written in one run moves the file aside while the
    // run goes on; what the rotation itself says goes to the previous
    // output, not into a file.
    void rotatesWhileWriting()
    {
        LogCapture log;
        const QString megabyte(1024 * 1024, QLatin1Char('x'));
        {
            FileMessageHandler handler;
            for (int i = 0; i < 20; ++i) {
                qDebug().noquote() << megabyte;
            }
            qDebug() << "after the limit";
        }
        QVERIFY(QFileInfo(logFile(QStringLiteral("log_1.txt"))).size() > FileMessageHandler::maximumFileSizeBytes);
        const QByteArray current = readAll(logFile(QStringLiteral("log_0.txt")));
        QVERIFY2(current.startsWith("D after the limit\n"), current.left(200).constData());
        QVERIFY(!QFileInfo::exists(logFile(QStringLiteral("log_2.txt"))));
    }

    // A file that cannot be reopened after a rotation: back to the previous
    // output for good. (What the handler says while Qt is inside it, Qt
    // itself writes to standard error.)
    void failedReopenUninstalls()
    {
        LogCapture log;
        const QString megabyte(1024 * 1024, QLatin1Char('x'));
        FileMessageHandler handler;
        for (int i = 0; i < 20; ++i) {
            qDebug().noquote() << megabyte;
        }
        // The folder is gone and a file stands in its place: not even root
        // can open a log file there.
        QVERIFY(QDir().rename(logDirectory(), logDirectory() + QStringLiteral(".moved")));
        QVERIFY(TestSupport::writeFile(logDirectory(), "in the way"));
        qDebug() << "lost line";
        qDebug() << "to the previous output";
        QVERIFY(!handler.isInstalled());
        QCOMPARE(log.matching(QStringLiteral("to the previous output")).size(), 1);
        QVERIFY(log.matching(QStringLiteral("lost line")).isEmpty());
        // A second uninstall only says so.
        handler.uninstall();
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler: switch back to previous handler")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler: back to previous log message handler")).size(), 0);
        QFile::remove(logDirectory());
        QDir(logDirectory() + QStringLiteral(".moved")).removeRecursively();
    }

    void unusableFolderLeavesQtOutput()
    {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(QDir().mkpath(base));
        QVERIFY(TestSupport::writeFile(base + QStringLiteral("/logs"), "not a folder"));
        LogCapture log;
        {
            FileMessageHandler handler;
            QVERIFY(!handler.isInstalled());
            qDebug() << "still seen";
        }
        QFile::remove(base + QStringLiteral("/logs"));
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler error, log can not be written: Can't create ")).size(),
                 1);
        QCOMPARE(log.matching(QStringLiteral("still seen")).size(), 1);
    }

    // Only whole numbered names count, whatever sorts before them.
    void numberedNames()
    {
        QVERIFY(QDir().mkpath(logDirectory()));
        for (const char* name : {"blog_1.txt", "log_0.txt", "log_5.txt", "log_3Xtxt", "old_log_3.txt", "log_6.txt",
                                 "log_10.txt", "LOG_1.txt", "log_2.txt.bak"}) {
            QVERIFY(TestSupport::writeFile(logFile(QString::fromLatin1(name)), "x"));
        }
        QStringList names;
        for (const QFileInfo& file : FileMessageHandler::getNumberedLogFiles(QDir(logDirectory()))) {
            names.append(file.fileName());
        }
        QCOMPARE(names, (QStringList{"log_0.txt", "log_5.txt"}));
        QCOMPARE(FileMessageHandler::currentLogFileName(), QStringLiteral("log_0.txt"));
    }
};

HALVOREN_TEST_MAIN(TestLogHandlers)
#include "tst_loghandlers.moc"
