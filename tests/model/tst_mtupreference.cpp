/*
 * Tests the five MTU choices and how the selected one is stored and read back. Each choice is a
 * shared object, so tests compare pointers, and reading returns one of these objects and not a new
 * one. Only the custom choice holds a size that can change. That size lives in the object for the
 * whole process, which is why every test starts with a cleared store and ends with the size set
 * back.
 */
#include "support/testsupport.h"

#include "model/mtupreference.h"

#include <QSettings>
#include <QVariant>

class TestMtuPreference : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing has read or set the custom size yet.
    void initTestCase() { QCOMPARE(MtuPreference::CUSTOM_MTUPREFERENCE()->getMtu(), 24000); }

    void init() { TestSupport::clearSettings(); }
    // Clearing the store does not touch the custom object. Without this reset the 1400 read by one
    // row of readFrom() would remain, and a later row expecting 24000 would fail.
    void cleanup() { MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU); }

    void choices()
    {
        QCOMPARE(MtuPreference::LOW_MTU, 1300);
        QCOMPARE(MtuPreference::MEDIUM_MTU, 24000);
        QCOMPARE(MtuPreference::HIGH_MTU, 48000);
        const QList<MtuPreference*> all = MtuPreference::ALLMTUPREFERENCES();
        QCOMPARE(all, (QList<MtuPreference*>{MtuPreference::DEFAULT_MTUPREFERENCE(), MtuPreference::LOW_MTUPREFERENCE(),
                                             MtuPreference::MEDIUM_MTUPREFERENCE(), MtuPreference::HIGH_MTUPREFERENCE(),
                                             MtuPreference::CUSTOM_MTUPREFERENCE()}));
        // The three lists run parallel to the choices, and the position equals getType(). Size 0
        // belongs to the default choice, which has no size of its own; the custom choice starts at
        // 24000.
        const QStringList names{"Default", "Low", "Medium", "High", "Custom"};
        const QStringList keys{"default-mtu-from-config", "low-mtu", "medium-mtu", "high-mtu", "custom-mtu"};
        const QList<int> sizes{0, 1300, 24000, 48000, 24000};
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i]->getType(), i);
            QCOMPARE(all[i]->displayName(), names[i]);
            QCOMPARE(all[i]->getSettingKey(), keys[i]);
            QCOMPARE(all[i]->getMtu(), sizes[i]);
            QCOMPARE(all[i]->isDefaulMtu(), i == 0);
            QCOMPARE(all[i]->isCustomMtu(), i == 4);
            // Only the custom choice takes a size.
            all[i]->setMtuIfCustom(1400);
            QCOMPARE(all[i]->getMtu(), i == 4 ? 1400 : sizes[i]);
        }
        QCOMPARE(QVariant::fromValue(all[3]).value<MtuPreference*>(), all[3]);
    }

    // The last column shows a side effect: reading a custom choice overwrites the size in the
    // shared object, while the other choices leave it at 24000. A custom type without a value
    // gives 0, not the previous size. Type names are case-sensitive, so "Custom-MTU" counts as
    // unknown and gives the default choice.
    void readFrom_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<int>("expectedMtu");
        QTest::addColumn<int>("customAfter");
        QTest::newRow("empty store") << QVariant() << QVariant() << 0 << 0 << 24000;
        QTest::newRow("custom 1400") << QVariant("custom-mtu") << QVariant(1400) << 4 << 1400 << 1400;
        QTest::newRow("custom without value") << QVariant("custom-mtu") << QVariant() << 4 << 0 << 0;
        QTest::newRow("custom, text value") << QVariant("custom-mtu") << QVariant("1380") << 4 << 1380 << 1380;
        QTest::newRow("high ignores value") << QVariant("high-mtu") << QVariant(1400) << 3 << 48000 << 24000;
        QTest::newRow("low") << QVariant("low-mtu") << QVariant(9) << 1 << 1300 << 24000;
        QTest::newRow("unknown type") << QVariant("Custom-MTU") << QVariant(1400) << 0 << 0 << 24000;
    }

    void readFrom()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, value);
        QFETCH(int, expectedType);
        QFETCH(int, expectedMtu);
        QFETCH(int, customAfter);
        QSettings settings;
        // The caller opens the group; readFrom() and writeTo() use keys relative to it.
        settings.beginGroup(QStringLiteral("preferences"));
        if (type.isValid()) {
            settings.setValue(QStringLiteral("mtu-type"), type);
        }
        if (value.isValid()) {
            settings.setValue(QStringLiteral("mtu-value"), value);
        }
        const MtuPreference* read = MtuPreference::readFrom(settings);
        QCOMPARE(read, MtuPreference::ALLMTUPREFERENCES().at(expectedType));
        QCOMPARE(read->getMtu(), expectedMtu);
        QCOMPARE(MtuPreference::CUSTOM_MTUPREFERENCE()->getMtu(), customAfter);
    }

    void writeTo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("value");
        QTest::newRow("default") << 0 << "default-mtu-from-config" << 0;
        QTest::newRow("medium") << 2 << "medium-mtu" << 24000;
        QTest::newRow("custom") << 4 << "custom-mtu" << 1250;
    }

    void writeTo()
    {
        QFETCH(int, index);
        QFETCH(QString, type);
        QFETCH(int, value);
        // 1250 differs from the medium size of 24000, so the two cannot be confused in the stored
        // value.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(1250);
        QSettings settings;
        settings.beginGroup(QStringLiteral("preferences"));
        MtuPreference* preference = MtuPreference::ALLMTUPREFERENCES().at(index);
        preference->writeTo(settings);
        // Both keys are written even for the default choice, whose value is 0.
        QCOMPARE(settings.allKeys(), (QStringList{"mtu-type", "mtu-value"}));
        QCOMPARE(settings.value(QStringLiteral("mtu-type")).toString(), type);
        QCOMPARE(settings.value(QStringLiteral("mtu-value")).toInt(), value);

        // Moves the shared size away from 1250, so that getMtu() can return 1250 for the custom
        // row only if readFrom() took it from the store.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(24000);
        QCOMPARE(MtuPreference::readFrom(settings), preference);
        QCOMPARE(preference->getMtu(), value);
    }

    void equality()
    {
        const QList<MtuPreference*> all = MtuPreference::ALLMTUPREFERENCES();
        for (int i = 0; i < all.size(); ++i) {
            for (int j = 0; j < all.size(); ++j) {
                // Medium and custom both have the size 24000 at this point and must still differ,
                // so equality cannot rest on the size.
                QCOMPARE(*all[i] == *all[j], i == j);
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestMtuPreference)
#include "tst_mtupreference.moc"
