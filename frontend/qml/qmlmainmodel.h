/*
 * Declares the object through which the QML screens reach the C++ side. They read its properties
 * and follow the notify signals; no property has a WRITE accessor, so they act through the two
 * invokable methods and the hideAdvertisement slot instead. C++ code drives the rest with the
 * public setters, for example setScreen to switch the view. The object holds no screen model
 * itself but asks the controller for it, so the controller must outlive it.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>

class AdvertisementMessage;
class QmlGuiConnectModel;
class QmlGuiFirstPageLoginModel;
class QmlGuiLoadingModel;
class QmlGuiLoginModel;
class QmlGuiServerListModel;
class QmlGuiStatusModel;
class QmlMainWindowController;

// The root object of every QML screen (context property "qmlMainModel"):
// which of the six screens is shown, each screen's source for the theme,
// the screen models (the controller's, handed out through it) and what all
// screens share — version, banners, sign-up link, white-label logo, accent
// colour and the accessibility flag.
class QmlMainModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ getVersion NOTIFY versionChanged)
    Q_PROPERTY(QString versionToolTip READ getVersionToolTip NOTIFY versionToolTipChanged)
    Q_PROPERTY(QString connectScreenSrcUrl READ getConnectScreenSrcUrl NOTIFY connectScreenChanged)
    Q_PROPERTY(QString serverListScreenSrcUrl READ getServerListScreenSrcUrl NOTIFY serverListScreenChanged)
    Q_PROPERTY(QString loginScreenSrcUrl READ getLoginScreenSrcUrl NOTIFY loginScreenChanged)
    Q_PROPERTY(QString statusScreenSrcUrl READ getStatusScreenSrcUrl NOTIFY statusScreenChanged)
    Q_PROPERTY(QString loadingScreenSrcUrl READ getLoadingScreenSrcUrl NOTIFY loadingScreenChanged)
    Q_PROPERTY(QString firstPageloginScreenSrcUrl READ getFirstPageLoginScreenSrcUrl NOTIFY
                   firstPageloginScreenSrcUrlChanged)
    Q_PROPERTY(int showScreen READ getShowScreen NOTIFY showScreenChanged)
    Q_PROPERTY(QmlGuiLoadingModel* loadingModel READ getLoadingModel NOTIFY loadingModelChanged)
    Q_PROPERTY(QmlGuiStatusModel* statusModel READ getStatusModel NOTIFY statusModelChanged)
    Q_PROPERTY(QmlGuiLoginModel* loginModel READ getLoginModel NOTIFY loginModelChanged)
    Q_PROPERTY(QmlGuiFirstPageLoginModel* firstPageLoginMode READ getFirstPageLoginModel NOTIFY
                   firstPageLoginModelChanged)
    Q_PROPERTY(QmlGuiConnectModel* connectModel READ getConnectModel NOTIFY connectModelChanged)
    Q_PROPERTY(QmlGuiServerListModel* serverListModel READ getServerListModel NOTIFY serverListModelChanged)
    Q_PROPERTY(QString advertisementText READ getAdvertisementText NOTIFY advertisementTextUpdated)
    Q_PROPERTY(bool advertisementVisible READ isAdvertisementVisible NOTIFY advertisementVisibleUpdated)
    Q_PROPERTY(QString nextDueDateWarningText READ getNextDueDateWarningText NOTIFY nextDueDateWarningTextUpdated)
    Q_PROPERTY(bool nextDueDateWarningVisible READ isNextDueDateWarningVisible NOTIFY
                   nextDueDateWarningVisibleUpdated)
    Q_PROPERTY(QString updateText READ getUpdateText NOTIFY updateTextUpdated)
    Q_PROPERTY(bool updateAvailable READ isUpdateAvailable NOTIFY updateAvailableUpdated)
    Q_PROPERTY(QString newAccountLink READ getNewAccountLink NOTIFY newAccountLinkUpdated)
    Q_PROPERTY(bool showCustomLogo READ getShowCustomLogo NOTIFY showCustomLogoChanged)
    Q_PROPERTY(QPixmap customLogo READ getCustomLogo NOTIFY showCustomLogoChanged)
    Q_PROPERTY(QString halvGreenColor READ getHalvGreenColor NOTIFY halvGreenColorChanged)
    Q_PROPERTY(bool isAccessibility READ isAccessibility NOTIFY accessibilityChanged)

public:
    // QML gets showScreen as a plain int, and the enum is not registered with Qt's meta-object
    // system, so the screens can only compare with the bare numbers; a change of numbers here has
    // to be made in the QML files too.
    enum Screen : int {
        CONNECT_SCREEN = 1,
        SERVER_LIST_SCREEN = 2,
        LOADING_SCREEN = 3,
        LOGIN_SCREEN = 4,
        STATUS_SCREEN = 5,
        FIRST_PAGE_LOGIN_SCREEN = 6,
    };

    // One source for each screen and theme, twelve in all. A new screen needs both a classic and a
    // modern one, as the constructor picks between the two.
    static const QString CLASSIC_CONNECT_SCREEN;
    static const QString CLASSIC_SERVER_LIST;
    static const QString CLASSIC_LOADING_SCREEN;
    static const QString CLASSIC_LOGIN_SCREEN;
    static const QString CLASSIC_STATUS_SCREEN;
    static const QString CLASSIC_FIRSTPAGELOGIN_SCREEN;
    static const QString MODERN_CONNECT_SCREEN;
    static const QString MODERN_SERVER_LIST;
    static const QString MODERN_LOADING_SCREEN;
    static const QString MODERN_LOGIN_SCREEN;
    static const QString MODERN_STATUS_SCREEN;
    static const QString MODERN_FIRSTPAGELOGIN_SCREEN;
    static const QString MAIN_QML;

    // The update row's template: "VERSION", "DOWNLOAD_URL" and
    // "CHANGELOG_URL" are filled in when an update is announced.
    static const QString UPDATE_TEXT_TEMPLATE;
    // Stands in the announcement text until the first banner is accepted; the row itself starts
    // hidden.
    static const QString ADVERTISEMENT_TEXT_DEFAULT;
    static const QString HALV_GREEN_COLOR;

    // The controller owns the model.
    explicit QmlMainModel(QmlMainWindowController* controller);

    // The short form "vX.Y.Z" of a version text, and the full text as tool
    // tip when it says more than the short form.
    static QString shortVersion(const QString& fullVersion);
    static QString versionToolTipOf(const QString& fullVersion);
    // Static and free of state, like the other text helpers here, so it can be called without a
    // model; the constructor uses them for its first texts.
    static QString dueDateText();
    static QString signUpText();

    // Set once in the constructor, so it stays the same for the life of the model.
    QString getVersion() const { return m_version; }
    QString getVersionToolTip() const { return m_versionToolTip; }
    QString getConnectScreenSrcUrl() const { return m_connectScreenSrcUrl; }
    QString getServerListScreenSrcUrl() const { return m_serverListScreenSrcUrl; }
    QString getLoginScreenSrcUrl() const { return m_loginScreenSrcUrl; }
    QString getStatusScreenSrcUrl() const { return m_statusScreenSrcUrl; }
    QString getLoadingScreenSrcUrl() const { return m_loadingScreenSrcUrl; }
    QString getFirstPageLoginScreenSrcUrl() const { return m_firstPageLoginScreenSrcUrl; }
    int getShowScreen() const { return m_showScreen; }
    // These are property readers, not invokable methods: QML takes ownership of a parentless
    // object that an invokable method returns, and could then delete a model that belongs to the
    // controller.
    QmlGuiLoadingModel* getLoadingModel() const;
    QmlGuiStatusModel* getStatusModel() const;
    QmlGuiLoginModel* getLoginModel() const;
    QmlGuiFirstPageLoginModel* getFirstPageLoginModel() const;
    QmlGuiConnectModel* getConnectModel() const;
    QmlGuiServerListModel* getServerListModel() const;
    QString getAdvertisementText() const { return m_advertisementText; }
    bool isAdvertisementVisible() const { return m_advertisementVisible; }
    QString getNextDueDateWarningText() const { return m_nextDueDateWarningText; }
    bool isNextDueDateWarningVisible() const { return m_nextDueDateWarningVisible; }
    QString getUpdateText() const { return m_updateText; }
    bool isUpdateAvailable() const { return m_updateAvailable; }
    QString getNewAccountLink() const { return m_newAccountLink; }
    bool getShowCustomLogo() const { return m_showCustomLogo; }
    QPixmap getCustomLogo() const { return m_customLogo; }
    QString getHalvGreenColor() const { return HALV_GREEN_COLOR; }
    // Read from the settings at every access.
    bool isAccessibility() const;
    // Id of the last accepted banner, also after that banner was hidden or timed out; 0 before the
    // first.
    qint64 getBannerId() const { return m_bannerId; }
    // Gives read access only, so a caller can check whether the time-out runs and for how long,
    // but cannot restart it.
    const QTimer& bannerTimer() const { return m_bannerTimer; }

    // Each stores and notifies, also when unchanged.
    void setConnectScreenSrcUrl(const QString& url);
    void setServerListScreenSrcUrl(const QString& url);
    void setLoginScreenSrcUrl(const QString& url);
    void setStatusScreenSrcUrl(const QString& url);
    void setLoadingScreenSrcUrl(const QString& url);
    void setFirstPageLoginScreenSrcUrl(const QString& url);
    // Set the text before calling setUpdateAvailable(true): it starts as the template, and a row
    // shown earlier would carry the DOWNLOAD_URL placeholder as its link.
    void setUpdateText(const QString& text);
    void setUpdateAvailable(bool available);
    void setAdvertisementText(const QString& text);
    void setNextDueDateWarningText(const QString& text);
    void setNextDueDateWarningVisible(bool visible);
    void setNewAccountLink(const QString& text);
    void setScreen(int screen);
    // Switches to the custom logo for good: no method here clears the flag again.
    void setHalvorenLogo(const QPixmap& logo);
    void emitStatusModelChanged();

    // A banner already recorded as closed changes none of the model's state, so the one on show
    // keeps its text, its id and its remaining time.
    void setAdvertisementMessage(const AdvertisementMessage& message);
    // And-ed with announcements not being hidden.
    void setAdvertisementVisible(bool visible);

    Q_INVOKABLE void setServerAsFavorite(QString serverId);
    Q_INVOKABLE void unsetServerAsFavorite(QString serverId);

public slots:
    // The banner's "X": hides it and remembers its id as closed.
    void hideAdvertisement();

signals:
    void versionChanged();
    void versionToolTipChanged();
    void connectScreenChanged();
    void serverListScreenChanged();
    void loginScreenChanged();
    void statusScreenChanged();
    void loadingScreenChanged();
    void firstPageloginScreenSrcUrlChanged();
    // Emitted by setScreen even for the current number, so a handler must cope with being run
    // twice for one screen.
    void showScreenChanged();
    void loadingModelChanged();
    void statusModelChanged();
    void loginModelChanged();
    void firstPageLoginModelChanged();
    void connectModelChanged();
    void serverListModelChanged();
    void advertisementTextUpdated();
    // Also emitted by the time-out, by the "X" and for each accepted message, so it does not prove
    // that the value changed.
    void advertisementVisibleUpdated();
    void nextDueDateWarningTextUpdated();
    void nextDueDateWarningVisibleUpdated();
    void updateTextUpdated();
    void updateAvailableUpdated();
    void newAccountLinkUpdated();
    // Notifies for both showCustomLogo and customLogo; a new picture is announced even when the
    // flag was already true.
    void showCustomLogoChanged();
    void halvGreenColorChanged();
    void accessibilityChanged();

private:
    // Not owned, and used without a null check by the model getters and the favourite methods.
    QmlMainWindowController* m_controller;
    QString m_version;
    QString m_versionToolTip;
    QString m_connectScreenSrcUrl;
    QString m_serverListScreenSrcUrl;
    QString m_loginScreenSrcUrl;
    QString m_statusScreenSrcUrl;
    QString m_loadingScreenSrcUrl;
    // Has no start value in the constructor's initialiser list, unlike the five sources above; the
    // setter call in the constructor body fills it.
    QString m_firstPageLoginScreenSrcUrl;
    int m_showScreen = CONNECT_SCREEN;
    QString m_advertisementText;
    bool m_advertisementVisible = false;
    QString m_nextDueDateWarningText;
    // Starts false although the constructor fills in the text: the wording is ready, and only the
    // setter brings the row up.
    bool m_nextDueDateWarningVisible = false;
    QString m_updateText;
    bool m_updateAvailable = false;
    QString m_newAccountLink;
    bool m_showCustomLogo = false;
    QPixmap m_customLogo;
    qint64 m_bannerId = 0;
    // One timer: each banner restarts it, so an earlier banner's time-out
    // never hides a later one.
    QTimer m_bannerTimer;
};
