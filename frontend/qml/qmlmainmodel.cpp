/*
 * Sets up and updates the state that all screens share. The constructor picks each screen's source
 * from the theme setting, fills in the version and the first texts and registers types for QML.
 * After that the setters store a value and emit its signal, while the screen models are fetched
 * from the controller at each call. Announcements follow their own path: a message passes the
 * closed-banner check, replaces text and id, and starts or stops the time-out.
 */
#include "qmlmainmodel.h"

#include "buildconfig.h"
#include "frontend/qml/qmlimagecustom.h"
#include "frontend/qml/qmlmainwindowcontroller.h"
#include "frontend/qml/qmlservicelink.h"
#include "messaging/advertisementmessage.h"
#include "model/guisettings.h"
#include "model/semver.h"

#include <QDebug>
#include <QQmlEngine>

// Initialised before main, in no fixed order against other source files, so a static object
// elsewhere must not read these in its own initialiser.
const QString QmlMainModel::CLASSIC_CONNECT_SCREEN = QStringLiteral("qrc:qml/classic/ClassicConnectScreen.qml");
const QString QmlMainModel::CLASSIC_SERVER_LIST = QStringLiteral("qrc:qml/classic/ClassicServerList.qml");
const QString QmlMainModel::CLASSIC_LOADING_SCREEN = QStringLiteral("qrc:qml/classic/ClassicLoadingScreen.qml");
const QString QmlMainModel::CLASSIC_LOGIN_SCREEN = QStringLiteral("qrc:qml/classic/ClassicLoginScreen.qml");
const QString QmlMainModel::CLASSIC_STATUS_SCREEN = QStringLiteral("qrc:qml/classic/ClassicStatusScreen.qml");
const QString QmlMainModel::CLASSIC_FIRSTPAGELOGIN_SCREEN =
    QStringLiteral("qrc:qml/classic/ClassicFirstPageLoginScreen.qml");
const QString QmlMainModel::MODERN_CONNECT_SCREEN = QStringLiteral("qrc:qml/modern/ModernConnectScreen.qml");
const QString QmlMainModel::MODERN_SERVER_LIST = QStringLiteral("qrc:qml/modern/ModernServerList.qml");
const QString QmlMainModel::MODERN_LOADING_SCREEN = QStringLiteral("qrc:qml/modern/ModernLoadingScreen.qml");
const QString QmlMainModel::MODERN_LOGIN_SCREEN = QStringLiteral("qrc:qml/modern/ModernLoginScreen.qml");
const QString QmlMainModel::MODERN_STATUS_SCREEN = QStringLiteral("qrc:qml/modern/ModernStatusScreen.qml");
const QString QmlMainModel::MODERN_FIRSTPAGELOGIN_SCREEN =
    QStringLiteral("qrc:qml/modern/ModernFirstPageLoginScreen.qml");
const QString QmlMainModel::MAIN_QML = QStringLiteral("qrc:qml/main.qml");

const QString QmlMainModel::UPDATE_TEXT_TEMPLATE =
    QStringLiteral("<html><head/><body>\n<center>\nUpdate available Now.\n<a href=\"DOWNLOAD_URL\" "
                   "style=\"color:white;\" >Get It Now!</a>\n</center>\n</body></html>");
const QString QmlMainModel::ADVERTISEMENT_TEXT_DEFAULT = QStringLiteral("No news");
const QString QmlMainModel::HALV_GREEN_COLOR = QStringLiteral("#A1F016");

// The controller is only stored here, not called, so the model can be built while the controller
// is still setting itself up.
QmlMainModel::QmlMainModel(QmlMainWindowController* controller)
    : m_controller(controller)
    , m_connectScreenSrcUrl(CLASSIC_CONNECT_SCREEN)
    , m_serverListScreenSrcUrl(CLASSIC_SERVER_LIST)
    , m_loginScreenSrcUrl(CLASSIC_LOGIN_SCREEN)
    , m_statusScreenSrcUrl(CLASSIC_STATUS_SCREEN)
    , m_loadingScreenSrcUrl(CLASSIC_LOADING_SCREEN)
{
    // A time-out hides the banner without recording its id, so the same announcement can appear
    // again when it is next sent; it is hideAdvertisement that records it.
    m_bannerTimer.setSingleShot(true);
    connect(&m_bannerTimer, &QTimer::timeout, this, [this] {
        m_advertisementVisible = false;
        emit advertisementVisibleUpdated();
    });

    // Any setting other than MODERN_THEME gives the classic screens. The theme is read once here:
    // a later change shows only if the source setters are called again.
    const bool modern = GuiSettings().showTheme() == GuiSettings::MODERN_THEME;
    setConnectScreenSrcUrl(modern ? MODERN_CONNECT_SCREEN : CLASSIC_CONNECT_SCREEN);
    setLoadingScreenSrcUrl(modern ? MODERN_LOADING_SCREEN : CLASSIC_LOADING_SCREEN);
    setLoginScreenSrcUrl(modern ? MODERN_LOGIN_SCREEN : CLASSIC_LOGIN_SCREEN);
    setServerListScreenSrcUrl(modern ? MODERN_SERVER_LIST : CLASSIC_SERVER_LIST);
    setStatusScreenSrcUrl(modern ? MODERN_STATUS_SCREEN : CLASSIC_STATUS_SCREEN);
    setFirstPageLoginScreenSrcUrl(modern ? MODERN_FIRSTPAGELOGIN_SCREEN : CLASSIC_FIRSTPAGELOGIN_SCREEN);

    const QString fullVersion = QStringLiteral(HALVOREN_VERSION);
    m_version = shortVersion(fullVersion);
    m_versionToolTip = versionToolTipOf(fullVersion);

    setUpdateText(UPDATE_TEXT_TEMPLATE);
    setAdvertisementText(ADVERTISEMENT_TEXT_DEFAULT);
    setNextDueDateWarningText(dueDateText());
    setNewAccountLink(signUpText());

    // Must run before the engine loads a QML file that imports the module, or that import fails.
    qmlRegisterType<QmlImageCustom>("VekCustom", 1, 0, "QmlImageCustom");
    // The screens open the service's links through it, https only.
    QmlServiceLink::registerType();
}

QString QmlMainModel::shortVersion(const QString& fullVersion)
{
    return SemVer(fullVersion).toShortString();
}

QString QmlMainModel::versionToolTipOf(const QString& fullVersion)
{
    // A version text without the leading "v" says no more than the short form.
    const QString shortForm = shortVersion(fullVersion);
    // With the short form v1.2.3, the texts v1.2.3 and 1.2.3 give an empty tip, while v1.2.3-beta
    // is returned whole.
    if (fullVersion == shortForm || QLatin1Char('v') + fullVersion == shortForm)
        return QString();
    return fullVersion;
}

QString QmlMainModel::dueDateText()
{
    const QString invoices =
        QStringLiteral("https://") + QStringLiteral(HALVOREN_WEBSITE_HOST) + QStringLiteral("/clientarea.php?action=invoices");
    // Escaping keeps the address inside the quoted href: a quote in it, or an ampersand if the
    // query gets a second parameter, is turned into an HTML entity.
    return QStringLiteral("<center>Your invoice will be due shortly!<br><a href=\"%1\" style=\"color:white;\">Pay "
                          "now</a>  to prevent any interruption!</center>")
        .arg(invoices.toHtmlEscaped());
}

QString QmlMainModel::signUpText()
{
    const QString home = QStringLiteral("https://") + QStringLiteral(HALVOREN_WEBSITE_HOST) + QLatin1Char('/');
    return QStringLiteral("Sign Up for an Account <a href=\"%1\" style=\"border-bottom: 2px solid #000000; color: "
                          "#ffffff;\">here!</a>")
        .arg(home.toHtmlEscaped());
}

// Asked for at each call and not cached, so a model that the controller swaps is seen at the next
// read; the controller pointer must not be null.
QmlGuiLoadingModel* QmlMainModel::getLoadingModel() const
{
    return m_controller->getLoadingModel();
}

QmlGuiStatusModel* QmlMainModel::getStatusModel() const
{
    return m_controller->getStatusModel();
}

QmlGuiLoginModel* QmlMainModel::getLoginModel() const
{
    return m_controller->getLoginModel();
}

QmlGuiFirstPageLoginModel* QmlMainModel::getFirstPageLoginModel() const
{
    return m_controller->getFirstPageLoginModel();
}

QmlGuiConnectModel* QmlMainModel::getConnectModel() const
{
    return m_controller->getConnectModel();
}

QmlGuiServerListModel* QmlMainModel::getServerListModel() const
{
    return m_controller->getServerListModel();
}

bool QmlMainModel::isAccessibility() const
{
    return GuiSettings().isAccessibility();
}

void QmlMainModel::setConnectScreenSrcUrl(const QString& url)
{
    m_connectScreenSrcUrl = url;
    emit connectScreenChanged();
}

void QmlMainModel::setServerListScreenSrcUrl(const QString& url)
{
    m_serverListScreenSrcUrl = url;
    emit serverListScreenChanged();
}

void QmlMainModel::setLoginScreenSrcUrl(const QString& url)
{
    m_loginScreenSrcUrl = url;
    emit loginScreenChanged();
}

void QmlMainModel::setStatusScreenSrcUrl(const QString& url)
{
    m_statusScreenSrcUrl = url;
    emit statusScreenChanged();
}

void QmlMainModel::setLoadingScreenSrcUrl(const QString& url)
{
    m_loadingScreenSrcUrl = url;
    emit loadingScreenChanged();
}

void QmlMainModel::setFirstPageLoginScreenSrcUrl(const QString& url)
{
    m_firstPageLoginScreenSrcUrl = url;
    emit firstPageloginScreenSrcUrlChanged();
}

void QmlMainModel::setUpdateText(const QString& text)
{
    m_updateText = text;
    emit updateTextUpdated();
}

void QmlMainModel::setUpdateAvailable(bool available)
{
    m_updateAvailable = available;
    emit updateAvailableUpdated();
}

void QmlMainModel::setAdvertisementText(const QString& text)
{
    m_advertisementText = text;
    emit advertisementTextUpdated();
}

void QmlMainModel::setNextDueDateWarningText(const QString& text)
{
    m_nextDueDateWarningText = text;
    emit nextDueDateWarningTextUpdated();
}

void QmlMainModel::setNextDueDateWarningVisible(bool visible)
{
    m_nextDueDateWarningVisible = visible;
    emit nextDueDateWarningVisibleUpdated();
}

void QmlMainModel::setNewAccountLink(const QString& text)
{
    m_newAccountLink = text;
    emit newAccountLinkUpdated();
}

void QmlMainModel::setScreen(int screen)
{
    // Stored without a range check, so the caller has to pass one of the Screen values, 1 to 6.
    m_showScreen = screen;
    emit showScreenChanged();
}

void QmlMainModel::setHalvorenLogo(const QPixmap& logo)
{
    // Picture and flag share one signal, so both are set before it: a binding that sees
    // showCustomLogo turn true must find the picture in place.
    m_customLogo = logo;
    m_showCustomLogo = true;
    emit showCustomLogoChanged();
}

void QmlMainModel::emitStatusModelChanged()
{
    // Changes nothing itself: it makes bindings call getStatusModel again, which is needed when
    // the controller has put another status model in place.
    emit statusModelChanged();
}

void QmlMainModel::setAdvertisementMessage(const AdvertisementMessage& message)
{
    const AdvertisementBanner banner = message.getBanner();
    qDebug().noquote() << "QmlMainModel::advertisement - Banner: " + banner.getText();
    GuiSettings settings;
    // A banner the user closed keeps out of sight, and its text does not
    // replace what the row shows nor the id its "X" records.
    if (settings.wasBannerClosed(banner.getId()))
        return;
    // The id is taken over together with the text, so that a click on the "X" closes the banner
    // that is on show.
    m_bannerId = banner.getId();
    setAdvertisementText(banner.getText());
    m_advertisementVisible = !settings.areAdvertisementsHidden();
    emit advertisementVisibleUpdated();
    const qint64 seconds = banner.getTimeout();
    // Seconds become milliseconds for QTimer, which takes an int: 30 gives 30000, and anything
    // above 2147483 is capped there, as 2147483000 still fits. Zero or less stops a timer left by
    // an earlier banner, so no time-out hides this one.
    if (seconds > 0)
        m_bannerTimer.start(int(qMin<qint64>(seconds, std::numeric_limits<int>::max() / 1000) * 1000));
    else
        m_bannerTimer.stop();
}

void QmlMainModel::setAdvertisementVisible(bool visible)
{
    // Leaves text, id and timer alone, so a running time-out can still hide a banner shown this
    // way.
    m_advertisementVisible = visible && !GuiSettings().areAdvertisementsHidden();
    emit advertisementVisibleUpdated();
}

void QmlMainModel::hideAdvertisement()
{
    m_advertisementVisible = false;
    emit advertisementVisibleUpdated();
    // Recorded in the settings under the id of the last accepted banner; setAdvertisementMessage
    // looks ids up there and drops a banner it finds closed.
    GuiSettings().addClosedBannerId(m_bannerId);
}

void QmlMainModel::setServerAsFavorite(QString serverId)
{
    // Passed on unchanged; the model keeps no favourites of its own.
    m_controller->setServerAsFavorite(serverId);
}

void QmlMainModel::unsetServerAsFavorite(QString serverId)
{
    m_controller->unsetServerAsFavorite(serverId);
}
