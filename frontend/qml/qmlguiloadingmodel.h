#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class QmlGuiLoadingMessage;
class VpnFrontendLoadingController;

// What the loading screens (both themes) bind to while a connection attempt
// runs: the server site, a word for the current step, one line per step,
// the delayed warning and the Continue button. Its controller turns the
// back end's progress into calls of the operations below; the screen's
// clicks leave as the signals abortConnection and skipCurrentOperation.
//
// Setters store and then notify, also when the value did not change.
class QmlGuiLoadingModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString progressMessage READ getProgressMessage WRITE setProgressMessage NOTIFY progressMessageChanged)
    Q_PROPERTY(bool skip READ getSkip WRITE setSkip NOTIFY skipChanged)
    Q_PROPERTY(bool timeoutWarning READ getTimeoutWarning WRITE setTimeoutWarning NOTIFY timeoutWarningChanged)
    Q_PROPERTY(QString timeoutWarningText READ getTimeoutWarningText NOTIFY timeoutWarningTextChanged)
    Q_PROPERTY(bool stealth READ getStealth WRITE setStealth NOTIFY stealthChanged)
    Q_PROPERTY(bool isObsTCP READ getIsObsTCP NOTIFY isObsTCPChanged)
    Q_PROPERTY(bool enableSSLInfo READ getIsSSLConnection NOTIFY isSSLConnectionChanged)
    Q_PROPERTY(QString city READ getCity WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(QString country READ getCountry WRITE setCountry NOTIFY countryChanged)
    Q_PROPERTY(QString flag READ getFlag WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(QString flagSvg READ getFlagSvg WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(QList<QObject*> messageList READ getMessageList NOTIFY messageListChanged)
    Q_PROPERTY(bool showLoadingDrawer READ getShowLoadingDrawer WRITE setShowLoadingDrawer NOTIFY
                   showLoadingDrawerChanged)
    Q_PROPERTY(bool favorite READ hasFavorite WRITE setFavorite NOTIFY favoriteChanged)

public:
    explicit QmlGuiLoadingModel(QObject* parent = nullptr);
    ~QmlGuiLoadingModel() override;

    QSharedPointer<VpnFrontendLoadingController> getController() const { return m_controller; }

    QString getProgressMessage() const { return m_progressMessage; }
    bool getSkip() const { return m_skip; }
    bool getTimeoutWarning() const { return m_timeoutWarning; }
    QString getTimeoutWarningText() const { return m_timeoutWarningText; }
    bool getStealth() const { return m_stealth; }
    bool getIsObsTCP() const { return m_isObsTCP; }
    bool getIsSSLConnection() const { return m_isSSLConnection; }
    QString getCity() const { return m_city; }
    QString getCountry() const { return m_country; }
    QString getFlag() const { return m_flag; }
    // The flag's path with ".svg" for ".png", derived on every read.
    QString getFlagSvg();
    QList<QObject*> getMessageList() const;
    bool getShowLoadingDrawer() const { return m_showLoadingDrawer; }
    bool hasFavorite() const { return m_favorite; }

    // Lines. The operations on the last line change the line added last;
    // before the first one after a clearing they change a placeholder that
    // is shown nowhere.
    void addNewMessage(QString label);
    void setLastLoadingMessageOnGoing(const QString& toolTip);
    void setLastLoadingMessageSuccess();
    void setLastLoadingMessageSkipped();
    void setLastLoadingMessageFailed();
    // Deletes the lines and empties the step word.
    void clearLoadingMessage();

    void showTimeOutWarning();
    void hideTimeOutWarning();
    void setTimeoutWarning(bool warning);
    void setTextTimeOutWarning(const QString& text);
    void setTimeoutWarningText(QString text);
    void enableSkipping();
    void disableSkipping();
    void setSkip(bool skip);
    void showStealthIcon();
    void hideStealthIcon();
    void setStealth(bool stealth);
    void showObsTCPInfo(bool show);
    void showSSLInfo(bool show);
    void setFlag(QString flag);
    void setCountry(QString country);
    void setCity(QString city);
    void setFavorite(bool favorite);
    void setProgressMessage(QString message);
    void setShowLoadingDrawer(bool show);

    // From the screens.
    Q_INVOKABLE void onDisconnectClicked();
    Q_INVOKABLE void onSkipClicked();
    // The screen sets favorite itself before it calls these.
    Q_INVOKABLE void setServerAsFavorite();
    Q_INVOKABLE void unsetServerAsFavorite();

    static const QString ICON_ONGOING;
    static const QString ICON_SUCCESS;
    static const QString ICON_ATTENTION;
    static const QString PLACEHOLDER_FLAG;

signals:
    void progressMessageChanged();
    void skipChanged();
    void timeoutWarningChanged();
    void timeoutWarningTextChanged();
    void stealthChanged();
    void isObsTCPChanged();
    void isSSLConnectionChanged();
    void cityChanged();
    void countryChanged();
    void flagChanged();
    void messageListChanged();
    void showLoadingDrawerChanged();
    void favoriteChanged();
    void abortConnection();
    void skipCurrentOperation();

private:
    void deleteLines();

    QSharedPointer<VpnFrontendLoadingController> m_controller;
    QString m_progressMessage;
    bool m_skip = false;
    bool m_timeoutWarning = false;
    QString m_timeoutWarningText;
    bool m_stealth = false;
    bool m_isObsTCP = false;
    bool m_isSSLConnection = false;
    QString m_city;
    QString m_country;
    QString m_flag;
    QString m_flagSvg;
    bool m_showLoadingDrawer = true;
    bool m_favorite = false;
    // Owned, as is every line of m_messages.
    QmlGuiLoadingMessage* m_placeholder;
    QmlGuiLoadingMessage* m_current;
    QList<QmlGuiLoadingMessage*> m_messages;
};
