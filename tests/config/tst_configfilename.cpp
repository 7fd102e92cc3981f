/*
 * Checks which names from a configuration count as a bare file name, and how such a name is joined
 * to a directory. The name table covers path parts, option-like names and resource prefixes; the
 * path test then shows that a refused name gives an empty path, not an error.
 */
#include "support/testsupport.h"

#include "config/configfilename.h"

#include <QDir>
#include <QTemporaryDir>

class TestConfigFileName : public QObject
{
    Q_OBJECT

private slots:
    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "USA-UDP.ovpn" << true;
        // A colon is refused at the start of a name but allowed further on.
        QTest::newRow("colon inside") << "USA:UDP.ovpn" << true;
        QTest::newRow("dot inside") << ".hidden.key" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("up a level") << "../x.ovpn" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("subdirectory") << "sub/x.ovpn" << false;
        QTest::newRow("option") << "-x.ovpn" << false;
        // Qt reads these among the application's embedded resources.
        QTest::newRow("resource") << ":x.ovpn" << false;
        QTest::newRow("resource path") << ":/config/default.txt" << false;
    }

    void plainFileNames()
    {
        QFETCH(QString, name);
        QTEST(ConfigFileName::isPlainFileName(name), "plain");
    }

    void pathInTheDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Made canonical first, so that a temporary directory behind a symbolic link still
        // compares equal.
        const QString base = QDir(dir.path()).canonicalPath();
        QCOMPARE(ConfigFileName::filePath(QDir(base), "x.ovpn"), base + "/x.ovpn");
        QCOMPARE(ConfigFileName::filePath(QDir(base + "/./"), "x.ovpn"), base + "/x.ovpn");
        // No "sub" is created here, so ".." has to be folded in the text, not looked up on disk.
        QCOMPARE(ConfigFileName::filePath(QDir(base + "/sub/.."), "x.ovpn"), base + "/x.ovpn");
        for (const char* name : {":x.ovpn", "../x.ovpn", "/x.ovpn", "", "."}) {
            QVERIFY2(ConfigFileName::filePath(QDir(base), name).isEmpty(), name);
        }
        // A directory among the resources is none of ours.
        QVERIFY(ConfigFileName::filePath(QDir(":/config"), "default.txt").isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestConfigFileName)
#include "tst_configfilename.moc"
