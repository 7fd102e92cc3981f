/*
 * Checks how credentials travel between a login controller and its model, and how a login leaves
 * the screen as a signal. The controller writes name, password, failure flag and focus into the
 * model; a login from the screen or through the controller then emits the values and clears the
 * password. QmlGuiLoginModel and QmlGuiFirstPageLoginModel share this behaviour but differ in the
 * remember choice, the abort text and the signal sent on abort. Each test builds its own models,
 * so no state passes between them.
 */
#include "support/testsupport.h"

#include "frontend/controllers/vpnfrontendlogincontroller.h"
#include "frontend/qml/qmlguifirstpageloginmodel.h"
#include "frontend/qml/qmlguiloginmodel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUrl>

// The login controller over both login models, as the main window drives
// them when the back end asks for credentials.

namespace {
// Goes into each model's constructor and comes back from getChangePasswordUrl(). The "Forgot
// Password" link does not use it; that one points to a local page.
const QString ACCOUNT_PAGE = QStringLiteral("https://account.halvoren.example/clientarea.php?action=changepw");

QString expectedLink()
{
    return QStringLiteral("<html><head/><body><p><a href=\"%1\"><span style=\" text-decoration: underline; "
                          "color:#ffffff;\">Forgot Password</span></a></p></body></html>")
        .arg(QString::fromUtf8(
            QUrl(QStringLiteral("file:///") + QCoreApplication::applicationDirPath()
                 + QStringLiteral("/../Resources/doc/offline_warning.html"))
                .toEncoded()));
}
} // namespace

class TestVpnFrontendLoginController : public QObject
{
    Q_OBJECT

private:
    // Runs the same checks on both models.
    template <typename Model> void requestFillsOrClears(bool remember)
    {
        Model model(ACCOUNT_PAGE);
        QCOMPARE(model.isAuthFail(), false);
        VpnFrontendLoginController& controller = *model.getController();
        QCOMPARE(controller.getChangePasswordUrl(), ACCOUNT_PAGE);
        // Old input in both fields shows that configure() overwrites in either case: with remember
        // set the new values replace it, without it both fields end up empty and the passed
        // credentials are dropped.
        model.setUsername(QStringLiteral("typed before"));
        model.setPassword(QStringLiteral("typed before"));

        // As the main window calls it for a request.
        controller.authFailed(true);
        controller.configure(QStringLiteral("p1234567"), QStringLiteral("s3cret"), remember);
        controller.setFocusUserName();
        QCOMPARE(model.isAuthFail(), true);
        QCOMPARE(model.getUsername(), remember ? QStringLiteral("p1234567") : QString());
        QCOMPARE(model.getPassword(), remember ? QStringLiteral("s3cret") : QString());
        QCOMPARE(model.isFocusUserName(), true);
        QCOMPARE(model.getForgotPasswordUrl(), expectedLink());
        // The property has another name than its getter, so the value is also read the way QML
        // would read it.
        QCOMPARE(model.property("forgotPasswordLink").toString(), expectedLink());

        controller.authFailed(false);
        QCOMPARE(model.isAuthFail(), false);
    }

private slots:
    void requestFillsOrClearsTheFields_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << true;
        QTest::newRow("not remembered") << false;
    }
    void requestFillsOrClearsTheFields()
    {
        QFETCH(bool, remember);
        requestFillsOrClears<QmlGuiLoginModel>(remember);
        // A failed check inside the helper returns from the helper alone. Without this test the
        // slot would go on to the second model after a failure.
        if (QTest::currentTestFailed())
            return;
        requestFillsOrClears<QmlGuiFirstPageLoginModel>(remember);
        if (QTest::currentTestFailed())
            return;

        // Checked on this model alone, because the first page reports true whatever configure()
        // receives.
        QmlGuiLoginModel login(ACCOUNT_PAGE);
        login.getController()->configure(QStringLiteral("p1234567"), QStringLiteral("s3cret"), remember);
        QCOMPARE(login.isRememberCredentials(), remember);
    }

    void addressesAreFullyEncoded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << "file:////Applications/My VPN.app/Contents/MacOS/../Resources/doc/"
                                  "offline_warning.html"
                               << "file:////Applications/My%20VPN.app/Contents/MacOS/../Resources/doc/"
                                  "offline_warning.html";
        // The address is placed between the quotes of an href attribute, where a raw quote would
        // end it early.
        QTest::newRow("quote cannot end the attribute") << "file:///tmp/a\"b<c>/x.html"
                                                        << "file:///tmp/a%22b%3Cc%3E/x.html";
        // The letter is encoded as its two UTF-8 bytes, C3 and B6.
        QTest::newRow("non-ASCII") << "file:///Users/jörg/x.html" << "file:///Users/j%C3%B6rg/x.html";
    }
    void addressesAreFullyEncoded()
    {
        QFETCH(QString, address);
        QFETCH(QString, encoded);
        QCOMPARE(VpnFrontendLoginController::encodedUrl(address), encoded);
    }

    void linkTemplate()
    {
        QmlGuiLoginModel model(ACCOUNT_PAGE);
        model.getController()->setForgotPasswordLink(QStringLiteral("file:///x"));
        QVERIFY(model.getForgotPasswordUrl().contains(QStringLiteral("<a href=\"file:///x\">")));
        // The placeholder name must be gone, which shows that the address replaced it and was not
        // merely added to the template.
        QVERIFY(!model.getForgotPasswordUrl().contains(QStringLiteral("FORGOT_PASSWORD_URL")));
    }

    void constructionState()
    {
        QmlGuiLoginModel login(ACCOUNT_PAGE);
        QCOMPARE(login.getAbortString(), QStringLiteral("Abort"));
        QCOMPARE(login.isShowIndicator(), false);
        QCOMPARE(login.isFocusUserName(), false);
        QCOMPARE(login.isRememberCredentials(), false);
        QmlGuiFirstPageLoginModel firstPage(ACCOUNT_PAGE);
        QCOMPARE(firstPage.getAbortString(), QStringLiteral("Cancel"));
        QCOMPARE(firstPage.isRememberCredentials(), true);
        // indexOfProperty() returns -1 for an unknown name. The first page has the getter in C++
        // but offers QML nothing to bind a check box to.
        QVERIFY(firstPage.metaObject()->indexOfProperty("rememberCredentials") < 0);

        QSignalSpy changed(&login, &QmlGuiLoginModel::abortStringChanged);
        login.setAbortString(QStringLiteral("Stop"));
        QCOMPARE(changed.size(), 1);
    }

    // A login sends the stored values, shows the busy indicator and clears
    // the password it sent.
    void loginFromTheScreen_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<bool>("sentRemember");
        QTest::newRow("login, ticked") << false << true << true;
        QTest::newRow("login, not ticked") << false << false << false;
        // The unticked value is passed in, yet true is expected in the signal.
        QTest::newRow("first page always remembers") << true << false << true;
    }
    void loginFromTheScreen()
    {
        QFETCH(bool, firstPage);
        QFETCH(bool, checkBox);
        QFETCH(bool, sentRemember);
        // The cast gives both branches a common type, as the two model classes are handled through
        // QObject here. The scoped pointer deletes whichever was made.
        QScopedPointer<QObject> model(firstPage ? static_cast<QObject*>(new QmlGuiFirstPageLoginModel(ACCOUNT_PAGE))
                                                : new QmlGuiLoginModel(ACCOUNT_PAGE));
        QVERIFY(model->setProperty("username", QStringLiteral("  p1234567 ")));
        QVERIFY(model->setProperty("password", QStringLiteral(" s3cret ")));
        // setProperty() returns false for a name that is not a declared property, so QVERIFY would
        // fail on the first page. Its setter is called directly instead.
        if (!firstPage)
            QVERIFY(model->setProperty("rememberCredentials", checkBox));
        else
            qobject_cast<QmlGuiFirstPageLoginModel*>(model.data())->setRememberCredentials(checkBox);
        // Reading the property trims the name, while the stored text keeps its blanks.
        QCOMPARE(model->property("username").toString(), QStringLiteral("p1234567"));

        // The string form of the signal is used because the pointer is a plain QObject, which has
        // no login member to name.
        QSignalSpy login(model.data(), SIGNAL(login(QString, QString, bool)));
        QSignalSpy password(model.data(), SIGNAL(passwordChanged()));
        QVERIFY(QMetaObject::invokeMethod(model.data(), "emitLogin"));
        QCOMPARE(login.size(), 1);
        // The name as stored, untrimmed; the password unchanged.
        QCOMPARE(login.at(0).at(0).toString(), QStringLiteral("  p1234567 "));
        QCOMPARE(login.at(0).at(1).toString(), QStringLiteral(" s3cret "));
        QCOMPARE(login.at(0).at(2).toBool(), sentRemember);
        QCOMPARE(model->property("showIndicator").toBool(), true);
        QCOMPARE(model->property("password").toString(), QString());
        // One signal for clearing the password; the spy started after the password had been set.
        QCOMPARE(password.size(), 1);
        QCOMPARE(model->property("username").toString(), QStringLiteral("p1234567"));
    }

    void loginThroughTheController()
    {
        QmlGuiLoginModel model(ACCOUNT_PAGE);
        model.setUsername(QStringLiteral(" p1234567\t"));
        model.setPassword(QStringLiteral("s3cret"));
        model.setRememberCredentials(true);
        QSignalSpy login(&model, &QmlGuiLoginModel::login);
        model.getController()->on_login_clicked();
        QCOMPARE(login.size(), 1);
        // Through the controller the name arrives trimmed: " p1234567\t" is sent as "p1234567".
        // The screen's own emitLogin sends the blanks along.
        QCOMPARE(login.at(0), QVariantList({QStringLiteral("p1234567"), QStringLiteral("s3cret"), true}));
        QCOMPARE(model.getPassword(), QString());
    }

    void abortAndCancel()
    {
        QmlGuiLoginModel login(ACCOUNT_PAGE);
        QSignalSpy abort(&login, &QmlGuiLoginModel::abort);
        QVERIFY(QMetaObject::invokeMethod(&login, "emitAbort"));
        QCOMPARE(abort.size(), 1);

        QmlGuiFirstPageLoginModel firstPage(ACCOUNT_PAGE);
        QSignalSpy cancel(&firstPage, &QmlGuiFirstPageLoginModel::cancel);
        // Both models are called by the same method name, but the first page answers with cancel
        // where the other emits abort.
        QVERIFY(QMetaObject::invokeMethod(&firstPage, "emitAbort"));
        QCOMPARE(cancel.size(), 1);
    }

    void firstPageHasNoCheckBox()
    {
        QmlGuiFirstPageLoginModel model(ACCOUNT_PAGE);
        QSignalSpy anything(&model, &QmlGuiFirstPageLoginModel::usernameChanged);
        // The setter leaves the value at true, which is why a login from this page reports true.
        model.setRememberCredentials(false);
        QCOMPARE(model.isRememberCredentials(), true);
        QCOMPARE(anything.size(), 0);
    }
};

HALVOREN_TEST_MAIN(TestVpnFrontendLoginController)
#include "tst_vpnfrontendlogincontroller.moc"
