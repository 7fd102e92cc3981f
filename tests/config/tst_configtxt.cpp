/*
 * Runs the parser for the one-line version*md5*url format over tables of good and bad lines, then
 * checks how a parsed version compares with the one in the settings. Each _data function fills the
 * rows for the test of the same name. The parser is constructed with the line, and its getters are
 * read after execute().
 */
#include "support/testsupport.h"

#include "config/configtxt.h"

#include <QSettings>

class TestConfigTxt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so a version stored by one row cannot reach the
    // "nothing stored" rows.
    void init() { TestSupport::clearSettings(); }

    void parses_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("url");
        QTest::newRow("https kept") << QByteArray("7*0123456789abcdef0123456789abcdef*https://cfg.example/a.zip") << 7
                                    << "0123456789abcdef0123456789abcdef" << "https://cfg.example/a.zip";
        // Just the scheme changes: port 8080 and the path come through as written.
        QTest::newRow("plain http made https") << QByteArray("12*ab*http://cfg.example:8080/Config/default.zip") << 12
                                               << "ab" << "https://cfg.example:8080/Config/default.zip";
        QTest::newRow("other scheme made https") << QByteArray("3*ab*ftp://cfg.example/x.zip") << 3 << "ab"
                                                 << "https://cfg.example/x.zip";
        // Two stars in a row still delimit a field, so this line has three fields with an empty
        // middle one.
        QTest::newRow("empty md5 field") << QByteArray("1**https://cfg.example/x.zip") << 1 << "" << "https://cfg.example/x.zip";
        QTest::newRow("md5 kept as written") << QByteArray("1*ABCDEF*https://cfg.example/x.zip") << 1 << "ABCDEF"
                                             << "https://cfg.example/x.zip";
    }

    void parses()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, version);
        QFETCH(QString, md5);
        QFETCH(QString, url);
        ConfigTxt txt(line);
        txt.execute();
        QCOMPARE(txt.getVersion(), version);
        QCOMPARE(txt.getMd5sum(), md5);
        QCOMPARE(txt.getUrlOfConfigZip(), QUrl(url));
        QCOMPARE(txt.getUrlOfConfigZip().scheme(), QStringLiteral("https"));
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("two fields") << QByteArray("1*ab") << "config.txt must have exactly 3 fields";
        QTest::newRow("four fields") << QByteArray("1*ab*https://x.example/a.zip*x") << "config.txt must have exactly 3 fields";
        QTest::newRow("empty") << QByteArray() << "config.txt must have exactly 3 fields";
        // The whole field has to be a number; 12a is not read as 12.
        QTest::newRow("letter after digits") << QByteArray("12a*ab*https://x.example/a.zip") << "Invalid version: 12a";
        QTest::newRow("no version") << QByteArray("*ab*https://x.example/a.zip") << "Invalid version: ";
        // The IPv6 bracket is never closed, so the URL is invalid. The message quotes the text as
        // given, still with http.
        QTest::newRow("invalid url") << QByteArray("1*ab*http://[::1") << "Invalid URL to config.zip: http://[::1";
    }

    void refuses()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, message);
        ConfigTxt txt(line);
        try {
            txt.execute();
            QFAIL("the line was accepted");
        } catch (const CanNotParseConfigTxtException& e) {
            QCOMPARE(e.toString(), message);
        }
        // Holds for the bad version rows too, whose URL field is fine: a refused line exposes no
        // URL.
        QVERIFY(txt.getUrlOfConfigZip().isEmpty());
    }

    void isNewVersion_data()
    {
        // A QVariant column lets a row say that no value is stored, which an int could not tell
        // apart from 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("nothing stored, 1 offered") << QVariant() << 1 << true;
        // A missing version counts like 0: an offer of 1 is newer, an offer of 0 is not.
        QTest::newRow("nothing stored, 0 offered") << QVariant() << 0 << false;
        QTest::newRow("shipped install, any offer") << QVariant(0) << 5 << true;
        QTest::newRow("equal") << QVariant(5) << 5 << false;
        QTest::newRow("stored higher") << QVariant(6) << 5 << false;
        QTest::newRow("stored lower") << QVariant(4) << 5 << true;
        // Text that is not a number does not block the update; an offer of 1 still counts as new.
        QTest::newRow("stored not a number") << QVariant(QStringLiteral("x")) << 1 << true;
    }

    void isNewVersion()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, offered);
        QFETCH(bool, isNew);
        // An invalid variant skips the write, so the key is really absent for those rows.
        if (stored.isValid()) {
            QSettings().setValue("config/version", stored);
        }
        ConfigTxt txt(QByteArray::number(offered) + "*ab*https://x.example/a.zip");
        txt.execute();
        QCOMPARE(txt.isNewVersion(), isNew);
    }
};

HALVOREN_TEST_MAIN(TestConfigTxt)
#include "tst_configtxt.moc"
