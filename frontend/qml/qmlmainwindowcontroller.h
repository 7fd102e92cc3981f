/*
 * Declares the controller between the back end, the main window and the QML models, with the
 * shared state kept in its private fields. Calls arrive from two sides: the methods that take a
 * message, a state or a progress object bring news in, and those named send, start, request or
 * dismiss carry the user's wishes out. The models are handed out through plain getters, so the
 * window and the controller work on the same objects. The last connection state is kept as well,
 * so that a caller can ask for it after the message that brought it has gone.
 */
#pragma once

#include "frontend/controllers/guiserverfilter.h"
#include "model/serversitedetails.h"
#include "model/serversitedetailslists.h"

#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

// Forward declarations are enough because the class holds and passes these types only by pointer,
// reference or QSharedPointer. A source file that calls into one of them has to include its header
// itself.
class AdvertisementMessage;
class ByteCount;
class ConnectedState;
class ConnectionPreferences;
class DisconnectedState;
class GuiSettings;
class NewConfigDownloadedMessage;
class OsAbstraction;
class PasswordRequestMessage;
class QmlAdvertisementPopUpModel;
class QmlFullImageAdvertisementPopUpModel;
class QmlGuiConnectModel;
class QmlGuiFirstPageLoginModel;
class QmlGuiLoadingModel;
class QmlGuiLoginModel;
class QmlGuiServerListModel;
class QmlGuiStatusModel;
class QmlMainModel;
class QmlMainWindow;
class QmlNotificationAdvertisementPopUpModel;
class UserStatistics;
class VpnBackend;
class VpnConnectionState;
class VpnFrontendLoginController;
class VpnStartupProgress;
class VpnStartupResult;

// The hub behind one QML main window: owns the main model and the screen
// and pop-up models, turns the back end's messages into calls on the
// screen controllers and models, and the user's actions into calls of the
// back end. Every change of screen goes through setScreen, which has the
// window create the screen if it is not there yet and opens and closes the
// screens' drawers with it.
class QmlMainWindowController
{
public:
    // The two addresses are the what-is-my-IP and change-password pages.
    QmlMainWindowController(QmlMainWindow* window, OsAbstraction& os, UserStatistics& statistics,
                            VpnBackend& backend, const QString& whatIsMyIpUrl, const QString& changePasswordUrl);
    virtual ~QmlMainWindowController();
    // Copying is off: a second controller would hold the same window and the same model pointers
    // as the first.
    QmlMainWindowController(const QmlMainWindowController&) = delete;
    QmlMainWindowController& operator=(const QmlMainWindowController&) = delete;

    // Hands out a share in the main model, so it stays alive for as long as the caller keeps the
    // pointer. The raw pointers of the getters below give no such hold.
    QSharedPointer<QmlMainModel> getQmlMainModel() const { return m_mainModel; }
    // This getter and those for the other screens and pop-ups return the field as it stands, so
    // the result is null while that model has not been set.
    QmlGuiLoadingModel* getLoadingModel() const { return m_loadingModel; }
    QmlGuiStatusModel* getStatusModel() const { return m_statusModel; }
    QmlGuiLoginModel* getLoginModel() const { return m_loginModel; }
    QmlGuiFirstPageLoginModel* getFirstPageLoginModel() const { return m_firstPageLoginModel; }
    QmlGuiConnectModel* getConnectModel() const { return m_connectModel; }
    QmlGuiServerListModel* getServerListModel() const { return m_serverListModel; }
    QmlAdvertisementPopUpModel* getAdvertisementPopUpModel() const { return m_advertisementPopUp; }
    QmlFullImageAdvertisementPopUpModel* getFullImageAdvertisementPopUpModel() const { return m_fullImagePopUp; }
    QmlNotificationAdvertisementPopUpModel* getNotificationAdvertisementPopUpModel() const
    {
        return m_notificationPopUp;
    }
    int getShowScreen() const;
    // The caller gets a share in the state object and may keep it even after the controller has
    // moved on to another one. It is empty until a first state has been stored.
    QSharedPointer<VpnConnectionState> getLastVpnConnectionState() const { return m_lastState; }
    QSharedPointer<VpnFrontendLoginController> getLoginController() const;
    QSharedPointer<VpnFrontendLoginController> getFirstPageLoginController() const;

    void setScreen(int screen);

    void vpnDisconnectedState(const DisconnectedState& state);
    void vpnStartupProgress(const VpnStartupProgress& progress);
    void vpnStartupResult(const VpnStartupResult& result);
    void vpnConnectionState(const ConnectedState& state);
    void vpnPasswordRequest(const PasswordRequestMessage& message);
    void byteCount(const ByteCount& count);
    // Takes no data, unlike setLoginStatus below, which is the one given the
    // NewConfigDownloadedMessage.
    void newConfigDownloaded();
    void setLoginStatus(const NewConfigDownloadedMessage& message);
    void setServerSites(const ServerSiteDetailsLists& lists);
    void setDefaultCurrentServerSite();
    void updateGUIFromSettings();
    void updateGUIFromLastSelection();
    void setAdvertisement(const AdvertisementMessage& message);
    void setHalvorenLogo(const QPixmap& logo);
    // Fills a fresh copy of the update row's template.
    void showUpdate(const QString& version, const QUrl& downloadUrl, const QUrl& changelogUrl);
    void setLoadingTimeoutWarning(bool warning);
    void clearLoadingMessage();

    void showConnectPage();
    void showServerListPage(const ServerSiteDetails& site);
    void onServerSiteSelected(const ServerSiteDetails& site, const GuiServerFilter& filter);
    void onStartVpn(QSharedPointer<ConnectionPreferences> preferences);
    // The settings come by non-const reference, so the call is free to change the caller's object,
    // and the preferences are shared rather than copied.
    void startVPN(GuiSettings& settings, QSharedPointer<ConnectionPreferences> preferences);
    void sendStopVPNToBackend();
    void requestToRefreshPublicIp();
    void sendAbortToBackend();
    void sendSkipToBackend();
    void sendDismissLoginPageToBackend();
    void sendUsernamePasswordToBackend(const QString& username, const QString& password, bool save);
    void dismissFrontendEndMessage(quint64 messageId);
    void setServerAsFavorite(const QString& serverId);
    void unsetServerAsFavorite(const QString& serverId);
    void showLoginPage();
    void showFirstLoginPage();
    void updateProgress(const VpnStartupProgress& progress);
    void updateMyLocation();
    void setConnectScreenSrcUrl(const QString& url);
    void setServerListScreenSrcUrl(const QString& url);
    void setLoginScreenSrcUrl(const QString& url);
    void setLoadingScreenSrcUrl(const QString& url);
    void setStatusScreenSrcUrl(const QString& url);

    // The update row's text for an announced update: the template with the
    // version and addresses put in, each escaped for rich text.
    static QString fillUpdateText(const QString& version, const QUrl& downloadUrl, const QUrl& changelogUrl);

private:
    // Has no default value, unlike the model pointers below, so the constructor must set it.
    QmlMainWindow* m_window;
    QSharedPointer<QmlMainModel> m_mainModel;
    // These three references are bound in the constructor and cannot be changed later, so the
    // objects behind them must outlive the controller.
    OsAbstraction& m_os;
    UserStatistics& m_statistics;
    VpnBackend& m_backend;
    QSharedPointer<VpnConnectionState> m_lastState;
    // The model pointers start as null, which lets code tell a model that does not exist yet from
    // one that does.
    QmlGuiLoadingModel* m_loadingModel = nullptr;
    QmlGuiStatusModel* m_statusModel = nullptr;
    QmlGuiLoginModel* m_loginModel = nullptr;
    QmlGuiConnectModel* m_connectModel = nullptr;
    QmlGuiServerListModel* m_serverListModel = nullptr;
    QmlGuiFirstPageLoginModel* m_firstPageLoginModel = nullptr;
    QmlAdvertisementPopUpModel* m_advertisementPopUp = nullptr;
    QmlFullImageAdvertisementPopUpModel* m_fullImagePopUp = nullptr;
    QmlNotificationAdvertisementPopUpModel* m_notificationPopUp = nullptr;
};
