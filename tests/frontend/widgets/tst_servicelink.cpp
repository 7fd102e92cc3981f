/*
 * Checks that ServiceLink::open passes on https addresses with a host and refuses the other kinds
 * tried, with one log message per refusal. A recording object takes the place of the system's
 * handlers, so nothing is really opened.
 */
#include "fixtures/logcapture.h"
#include "frontend/widgets/servicelink.h"
#include "support/testsupport.h"

#include <QDesktopServices>
#include <QtTest>

// Stands in for the browser: records what would have been opened.
class Browser : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestServiceLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The refused schemes are registered too, so a link let through by mistake is recorded
        // instead of starting a program. Qt calls the handler by name, so open must remain a slot.
        for (const char* scheme : {"https", "http", "file", "javascript", "ftp", "mailto", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    }

    void onlyHttpsOpens_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("support page") << "https://www.halvoren.example/submitticket.php" << true;
        QTest::newRow("with query") << "https://www.halvoren.example/clientarea.php?action=invoices" << true;
        QTest::newRow("plain http") << "http://www.halvoren.example/submitticket.php" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("other scheme") << "smb://server/share" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/submitticket.php" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyHttpsOpens()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // The recorder is shared by all rows and would otherwise still hold the previous link.
        m_browser.opened.clear();
        LogCapture log;
        QCOMPARE(ServiceLink::open(QUrl(address)), opens);
        QCOMPARE(m_browser.opened.size(), opens ? 1 : 0);
        QCOMPARE(log.matching(QStringLiteral("Refused to open a link that is not https")).size(), opens ? 0 : 1);
    }

private:
    // A member, so it outlives every test function that may reach the registered handlers.
    Browser m_browser;
};

HALVOREN_TEST_MAIN(TestServiceLink)
#include "tst_servicelink.moc"
