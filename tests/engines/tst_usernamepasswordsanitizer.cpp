/*
 * Checks which characters are dropped from user names and passwords, and what the plain and the
 * escaped form of the rest look like. Each text is given to a sanitizer object, and the static
 * function has to agree with the escaping method.
 */
#include "support/testsupport.h"

#include "engines/openvpn/usernamepasswordsanitizer.h"

class TestUsernamePasswordSanitizer : public QObject
{
    Q_OBJECT

private slots:
    void illegalUnits_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("illegal");
        // The rows stand at the edges of two illegal ranges, 0 to 31 and 127 to 159; 32, 126 and
        // 160 are the legal neighbours.
        QTest::newRow("NUL") << 0 << true;
        QTest::newRow("unit separator") << 31 << true;
        QTest::newRow("space") << 32 << false;
        QTest::newRow("tilde") << 126 << false;
        QTest::newRow("DEL") << 127 << true;
        QTest::newRow("last C1") << 159 << true;
        QTest::newRow("no-break space") << 160 << false;
        QTest::newRow("umlaut") << 0xfc << false;
    }

    void illegalUnits()
    {
        QFETCH(int, unit);
        QFETCH(bool, illegal);
        const QString text = QString(QChar(char16_t(unit)));
        UsernamePasswordSanitizer sanitizer(text);
        QCOMPARE(sanitizer.isIllegalChar(QChar(char16_t(unit))), illegal);
        QCOMPARE(sanitizer.containsIllegalChars(), illegal);
    }

    void sanitising_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sanitised");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "alice" << "alice" << "alice";
        QTest::newRow("blanks and a tab") << "  al\tice  " << "alice" << "alice";
        // Quotes and backslashes are legal, so the plain form keeps them. The escaped form puts
        // one backslash before each.
        QTest::newRow("quote and backslash") << "pa\"ss\\word" << "pa\"ss\\word" << "pa\\\"ss\\\\word";
        // Dropping the control character first leaves blanks at the end,
        // which are trimmed as well.
        QTest::newRow("control before blank") << "bob \x01" << "bob" << "bob";
        QTest::newRow("blank inside kept") << "a b" << "a b" << "a b";
        QTest::newRow("C1 and DEL") << QString("x") + QChar(0x85) + QChar(0x7f) + "y" << "xy" << "xy";
        QTest::newRow("empty") << "" << "" << "";
        // Left single, the last backslash would escape whatever is appended after the text.
        QTest::newRow("trailing backslash") << "end\\" << "end\\" << "end\\\\";
    }

    void sanitising()
    {
        QFETCH(QString, text);
        QFETCH(QString, sanitised);
        QFETCH(QString, escaped);
        UsernamePasswordSanitizer sanitizer(text);
        QCOMPARE(sanitizer.sanitise(), sanitised);
        QCOMPARE(sanitizer.sanitiseEscape(), escaped);
        QCOMPARE(UsernamePasswordSanitizer::sanitiseEscape(text), escaped);
    }
};

HALVOREN_TEST_MAIN(TestUsernamePasswordSanitizer)
#include "tst_usernamepasswordsanitizer.moc"
