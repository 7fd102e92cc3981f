/*
 * Checks an IP address line edit on two levels: its validator called directly with a text and a
 * cursor position, and the whole widget driven by key presses. Each slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row, which reads its values with
 * QFETCH. The validator rewrites the text it is given, and its answer also depends on the text it
 * saw before. So each row starts with a fresh validator or edit, and dotWhileTyping() alone keeps
 * one across several texts on purpose.
 */
#include "frontend/widgets/ipaddressedit.h"
#include "support/testsupport.h"

#include <QFontMetrics>
#include <QtTest>

namespace {

// The edit's state is copied out because the edit itself dies when type() returns.
struct Typed
{
    QString text;
    int cursor;
    bool acceptable;
};

// Types the keys into a fresh edit that starts with `start`, as a user does.
Typed type(const QString& start, const QString& keys, int backspaces = 0)
{
    IpAddressEdit edit;
    edit.setText(start);
    edit.setCursorPosition(int(start.size()));
    // One key event is sent per character, so the validator runs after each of them and can add a
    // dot between two keys, which a single setText() would not show.
    QTest::keyClicks(&edit, keys);
    for (int i = 0; i < backspaces; ++i)
        QTest::keyClick(&edit, Qt::Key_Backspace);
    return {edit.text(), edit.cursorPosition(), edit.hasAcceptableInput()};
}

} // namespace

class TestIpAddressEdit : public QObject
{
    Q_OBJECT

private slots:
    void form()
    {
        IpAddressEdit edit;
        QCOMPARE(edit.placeholderText(), QStringLiteral("IP Address"));
        // Four groups of three digits and three dots: 4 * 3 + 3 = 15.
        QCOMPARE(edit.maxLength(), 15);
        QCOMPARE(edit.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(edit.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(dynamic_cast<const IpAddressValidator*>(edit.validator()));
        // As a child of the edit, the validator is deleted together with it.
        QCOMPARE(edit.validator()->parent(), &edit);
        // U+2007 is a space as wide as a digit, so the widest address gets a margin of one digit
        // on either side.
        const QString widest = QChar(0x2007) + QStringLiteral("255.255.255.255") + QChar(0x2007);
        QCOMPARE(edit.sizeHint().width(), edit.fontMetrics().boundingRect(widest).width());
        QCOMPARE(edit.sizeHint().height(), QLineEdit(nullptr).sizeHint().height());
    }

    // One validation of a text, as after a paste, from a validator that has
    // seen nothing before.
    void validate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("state");
        const int invalid = QValidator::Invalid;
        const int intermediate = QValidator::Intermediate;
        const int acceptable = QValidator::Acceptable;
        QTest::newRow("empty") << "" << "" << intermediate;
        QTest::newRow("a third digit gets its dot") << "192" << "192." << intermediate;
        QTest::newRow("in the third group too") << "10.1.192" << "10.1.192." << intermediate;
        QTest::newRow("not in the fourth") << "1.2.3.444" << "1.2.3.444" << intermediate;
        QTest::newRow("a run of dots collapses") << "1..." << "1." << intermediate;
        // The text is rewritten even when the verdict is Invalid.
        QTest::newRow("only dots") << "..." << "." << invalid;
        QTest::newRow("a first 0") << "0" << "0" << invalid;
        QTest::newRow("zeros and dots") << "0.0." << "0.0." << invalid;
        QTest::newRow("all zero") << "0.0.0.0" << "0.0.0.0" << invalid;
        QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255" << invalid;
        QTest::newRow("letters") << "1a" << "1a" << invalid;
        QTest::newRow("five groups") << "1.2.3.4.5" << "1.2.3.4.5" << invalid;
        QTest::newRow("four digits") << "1234" << "1234" << invalid;
        QTest::newRow("three groups") << "10.0.0" << "10.0.0" << intermediate;
        // A line edit refuses a key that makes its text Invalid, while Intermediate text stays and
        // can still be corrected.
        QTest::newRow("a group above 255") << "256.1.1.1" << "256.1.1.1" << intermediate;
        QTest::newRow("an address") << "10.0.0.1" << "10.0.0.1" << acceptable;
        QTest::newRow("inner zeros") << "192.0.2.0" << "192.0.2.0" << acceptable;
    }
    void validate()
    {
        QFETCH(QString, input);
        QFETCH(QString, after);
        QFETCH(int, state);
        IpAddressValidator validator;
        // validate() takes text and cursor by reference, so `input` holds the rewritten text after
        // the call.
        int pos = int(input.size());
        QCOMPARE(int(validator.validate(input, pos)), state);
        QCOMPARE(input, after);
    }

    // The dot comes only while the text grows, and the cursor follows it
    // only from the end.
    void dotWhileTyping()
    {
        // One validator sees all three texts: from "19" to "192" the text grows and gets its dot,
        // and from "192." back to "192" it shrinks and gets none.
        IpAddressValidator validator;
        QString text = QStringLiteral("19");
        int pos = 2;
        validator.validate(text, pos);
        text = QStringLiteral("192");
        pos = 1; // typed in the middle
        validator.validate(text, pos);
        QCOMPARE(text, QStringLiteral("192."));
        QCOMPARE(pos, 1);
        // Deleting back over the dot leaves it away.
        text = QStringLiteral("192");
        // The cursor is at the end here, so only the shrinking can be what keeps the dot away.
        pos = 3;
        validator.validate(text, pos);
        QCOMPARE(text, QStringLiteral("192"));
    }

    void typing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("192") << "" << "192" << 0 << "192." << 4 << false;
        QTest::newRow("after 10.1.") << "10.1." << "192" << 0 << "10.1.192." << 9 << false;
        QTest::newRow("deleting back") << "" << "192" << 1 << "192" << 3 << false;
        QTest::newRow("a whole address") << "" << "192168101" << 0 << "192.168.101." << 12 << false;
        // The third group has its dot already when the user types one; the two collapse, and the 7
        // then makes 13 characters.
        QTest::newRow("completed") << "" << "192168101.7" << 0 << "192.168.101.7" << 13 << true;
        QTest::newRow("dots typed by the user") << "" << "10.0.0.1" << 0 << "10.0.0.1" << 8 << true;
        QTest::newRow("a second dot is dropped") << "" << "10.." << 0 << "10." << 3 << false;
        QTest::newRow("a first 0 cannot be typed") << "" << "0" << 0 << "" << 0 << false;
        QTest::newRow("nor letters") << "" << "1x" << 0 << "1" << 1 << false;
        QTest::newRow("a fourth group stays") << "1.2.3." << "444" << 0 << "1.2.3.444" << 9 << false;
        // The 7 would make a group of four digits, which is Invalid, so the key is refused and
        // text and cursor stay as they were.
        QTest::newRow("a fourth group is full") << "1.2.3." << "4567" << 0 << "1.2.3.456" << 9 << false;
    }
    void typing()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(int, backspaces);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(bool, acceptable);
        const Typed typed = type(start, keys, backspaces);
        QCOMPARE(typed.text, text);
        QCOMPARE(typed.cursor, cursor);
        QCOMPARE(typed.acceptable, acceptable);
    }
};

HALVOREN_TEST_MAIN(TestIpAddressEdit)
#include "tst_ipaddressedit.moc"
