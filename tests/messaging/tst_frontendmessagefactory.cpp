/*
 * Checks that the factory turns JSON back into the model objects it was written from, for byte
 * counts and connection parameters, and that an incomplete or unusable object raises
 * JsonMessageException.
 */
#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "messaging/frontendmessagefactory.h"
#include "model/connectionparameters.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/wireguardconnectionparameters.h"

#include <QJsonObject>
#include <QTemporaryDir>

class TestFrontendMessageFactory : public QObject
{
    Q_OBJECT

private slots:
    void byteCount()
    {
        const FrontendMessageFactory factory;
        const ByteCount count(1234567890123ULL, 42);
        const QJsonObject json = factory.toJsonMessage(count);
        QCOMPARE(json, count.toJsonMessage());
        QCOMPARE(factory.createByteCount(json), count);

        // One absent key must make the reader throw; it may not fall back to a count of zero.
        QJsonObject withoutSent = json;
        withoutSent.remove(ByteCount::JSONKEY_BYTES_SENT);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, factory.createByteCount(withoutSent));
    }

    void connectionParameters()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        ConnectionSites::install(config);
        const FrontendMessageFactory factory;

        const WireGuardConnectionParameters sent(ConnectionSites::site(QStringLiteral("USA-Dallas")), 1443, true);
        const QSharedPointer<ConnectionParameters> received = factory.createConnectionParameters(sent.toJsonMessage());
        // The factory returns the base type, so the cast proves which class it chose, and the JSON
        // comparison then covers the contents.
        QVERIFY(dynamic_cast<const WireGuardConnectionParameters*>(received.data()));
        QCOMPARE(received->toJsonMessage(), sent.toJsonMessage());

        // An empty object is valid and gives the null parameters, whereas a tunneltype sent as the
        // number 1 is refused.
        QVERIFY(dynamic_cast<const NullConnectionParameters*>(factory.createConnectionParameters({}).data()));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException,
                                 factory.createConnectionParameters({{QStringLiteral("tunneltype"), 1}}));
    }
};

HALVOREN_TEST_MAIN(TestFrontendMessageFactory)
#include "tst_frontendmessagefactory.moc"
