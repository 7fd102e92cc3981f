// The credentials handler: what it sends to the tunnel's controller and
// what it asks of the front end, for the credentials of the start request,
// the stored ones and a user WireGuard configuration.

#include "support/testsupport.h"

#include "handlertestdoubles.h"

#include "config/backendsettings.h"
#include "engines/handlers/credentialshandler.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"
#include "web/lifecycleclient.h"

namespace {

// Stands in for the tunnel's controller and keeps only the credentials it is sent. The other calls
// do nothing, and the tunnel always counts as running.
class RecordingController : public AbstractManagementSocket
{
public:
    QStringList sent;

    void startVPN() override {}
    bool isVPNRunning() override { return true; }
    void sendSigTerm() override {}
    void sendUsernamePassword(const QString& username, const QString& password) override
    {
        // Name and password are joined by a slash, so empty credentials still leave an entry, "/".
        sent << username + "/" + password;
    }
};

} // namespace

class TestCredentialsHandler : public QObject
{
    Q_OBJECT

private:
    // Everything one handler needs, made anew for each row. The handler is the last member and so
    // is destroyed first, while the objects it was given still exist.
    struct Setup
    {
        RecordingFrontend frontend;
        QSharedPointer<HandlerVpnInterface> vpnInterface = QSharedPointer<HandlerVpnInterface>::create();
        RecordingController controller;
        LifeCycleClient lifeCycle{nullptr, "Halvoren", SemVer("1.0.0"), "https://version.example", "salt", QString()};
        std::unique_ptr<CredentialsHandler> handler;

        // Building the handler is a separate step so that a test can change the interface, such as
        // credentialsNeeded, before the handler exists.
        void make(const QString& username, const QString& password)
        {
            handler = std::make_unique<CredentialsHandler>(frontend, vpnInterface, controller, lifeCycle,
                                                           QSharedPointer<NullConnectionParameters>::create(),
                                                           Credentials(username, password));
        }

        // Each request to the front end as failures, proposal and type.
        QStringList requests() const
        {
            QStringList list;
            for (const RecordedCall& call : frontend.calls) {
                // Other operations are left out of this list; the test of the requests compares
                // the total number of calls as well, so they cannot pass unseen.
                if (call.operation != "vpnPasswordRequest")
                    continue;
                // The flag prints as 0 or 1, and a field missing from the data reads as 0 or as
                // empty text. A typical entry is "1 stored/stored-pass remembers=1 type=1".
                list << QString("%1 %2/%3 remembers=%4 type=%5")
                            .arg(call.data.value("authretry").toInt())
                            .arg(call.data.value("username").toString(), call.data.value("password").toString())
                            .arg(call.data.value("remembers-password").toBool())
                            .arg(call.data.value("request-type").toInt());
            }
            return list;
        }
    };

private slots:
    // Stored credentials would otherwise outlive their row and turn a "nothing stored" case into a
    // stored one.
    void cleanup() { TestSupport::clearSettings(); }

    void requests_data()
    {
        QTest::addColumn<QString>("givenUser");
        QTest::addColumn<QString>("givenPassword");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("stored");
        // Each number is one onPassword call on the same handler, giving the failures so far; 0 is
        // a first request.
        QTest::addColumn<QList<int>>("failures");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("requests");

        // The 0 sends ann's credentials. The 1 sends nothing and makes one request to the front
        // end, which proposes the stored pair, not the given one that failed.
        QTest::newRow("given ones sent once; a failure asks, proposing the stored ones")
            << "ann" << "given-pass" << false << true << QList<int>{0, 1}
            << QStringList{"ann/given-pass"} << QStringList{"1 stored/stored-pass remembers=1 type=1"};
        QTest::newRow("given ones, nothing stored")
            << "ann" << "given-pass" << false << false << QList<int>{0, 2}
            << QStringList{"ann/given-pass"} << QStringList{"2 / remembers=0 type=1"};
        QTest::newRow("auto-login takes the stored ones")
            << "ann" << "" << true << true << QList<int>{0} << QStringList{"stored/stored-pass"} << QStringList{};
        QTest::newRow("auto-login, also over given ones")
            << "ann" << "given-pass" << true << true << QList<int>{0} << QStringList{"stored/stored-pass"}
            << QStringList{};
        // The given name comes without a password, so there is nothing complete to send. The front
        // end is asked at count 0, and ann is not proposed.
        QTest::newRow("auto-login but nothing stored asks")
            << "ann" << "" << true << false << QList<int>{0} << QStringList{} << QStringList{"0 / remembers=0 type=1"};
        // Sent credentials are forgotten: a new management connection
        // (count 0 again) asks unless the stored ones refill them.
        QTest::newRow("forgotten after sending")
            << "ann" << "given-pass" << false << true << QList<int>{0, 0}
            << QStringList{"ann/given-pass"} << QStringList{"0 stored/stored-pass remembers=1 type=1"};
        // Auto-login is the only difference from the row above: it lets the stored pair answer
        // both requests, so the front end is never asked.
        QTest::newRow("refilled from the store")
            << "ann" << "given-pass" << true << true << QList<int>{0, 0}
            << QStringList{"stored/stored-pass", "stored/stored-pass"} << QStringList{};
        // Even with auto-login and a stored pair, a count above 0 goes to the front end. Sending
        // the same pair again could only repeat the failure.
        QTest::newRow("a failure never sends by itself")
            << "ann" << "given-pass" << true << true << QList<int>{3} << QStringList{}
            << QStringList{"3 stored/stored-pass remembers=1 type=1"};
    }

    void requests()
    {
        QFETCH(QString, givenUser);
        QFETCH(QString, givenPassword);
        QFETCH(bool, autoLogin);
        QFETCH(bool, stored);
        QFETCH(QList<int>, failures);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, requests);
        // The settings are written before the handler is built, so the result does not depend on
        // whether it reads them at construction or at a request.
        BackendSettings settings;
        settings.setAutoLoginOnConnect(autoLogin);
        if (stored)
            settings.rememberCredentials("stored", "stored-pass");
        Setup setup;
        setup.make(givenUser, givenPassword);
        // One handler gets the whole sequence, because what it still holds after an earlier
        // request decides the later answers.
        for (const int failed : failures)
            setup.handler->onPassword(failed);
        QCOMPARE(setup.controller.sent, sent);
        QCOMPARE(setup.requests(), requests);
        // Compares all calls to the front end, not just password requests, so a call of another
        // kind fails the row.
        QCOMPARE(setup.frontend.calls.size(), requests.size());
    }

    // A user WireGuard configuration needs no account: every request is
    // answered with empty credentials, whatever was given or stored.
    void noCredentialsNeeded()
    {
        BackendSettings settings;
        settings.rememberCredentials("stored", "stored-pass");
        Setup setup;
        setup.vpnInterface->credentialsNeeded = false;
        setup.make("ann", "given-pass");
        // The 1 in the middle matters: with an account, a failure would lead to a question, but
        // here it is answered like a first request.
        for (const int failed : {0, 1, 0})
            setup.handler->onPassword(failed);
        QCOMPARE(setup.controller.sent, (QStringList{"/", "/", "/"}));
        QVERIFY(setup.frontend.calls.isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestCredentialsHandler)
#include "tst_credentialshandler.moc"
