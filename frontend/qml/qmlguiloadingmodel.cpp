/*
 * Drives the loading screen: it keeps the list of connection steps along with the flag, place,
 * warning and skip state shown around them. A new step is appended as ongoing and becomes the
 * current line, and later calls mark that line as ongoing, successful, skipped or failed. After
 * such a change messageListChanged makes the screen fetch the list again. Clicks leave as signals
 * or go to the controller.
 */
#include "qmlguiloadingmodel.h"

#include "frontend/controllers/vpnfrontendloadingcontroller.h"
#include "frontend/qml/qmlguiloadingmessage.h"

#include <QQmlEngine>

const QString QmlGuiLoadingModel::ICON_ONGOING = QStringLiteral("&#xf110;");
const QString QmlGuiLoadingModel::ICON_SUCCESS = QStringLiteral("&#xf058;");
const QString QmlGuiLoadingModel::ICON_ATTENTION = QStringLiteral("&#xf06a;");
const QString QmlGuiLoadingModel::PLACEHOLDER_FLAG = QStringLiteral(":/images/flag__a.png");

// The placeholder lets outcome calls arrive before the first step has been added, without a null
// check. m_current is initialised from m_placeholder, so m_placeholder must stay declared before
// it.
QmlGuiLoadingModel::QmlGuiLoadingModel(QObject* parent)
    : QObject(parent)
    , m_progressMessage(QStringLiteral("Starting"))
    , m_flag(PLACEHOLDER_FLAG)
    , m_placeholder(new QmlGuiLoadingMessage(QString(), QString()))
    , m_current(m_placeholder)
{
    m_controller = QSharedPointer<VpnFrontendLoadingController>::create(this);
    m_controller->setTimerSingleShot();
}

QmlGuiLoadingModel::~QmlGuiLoadingModel()
{
    // The controller's timer must not fire into a half-destroyed model.
    m_controller.reset();
    deleteLines();
    delete m_placeholder;
}

QString QmlGuiLoadingModel::getFlagSvg()
{
    // Works on a copy, so m_flag keeps its bitmap path: ":/images/flag__a.png" yields
    // ":/images/flag__a.svg". A path without ".png" comes back unchanged.
    m_flagSvg = m_flag;
    m_flagSvg.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    return m_flagSvg;
}

QList<QObject*> QmlGuiLoadingModel::getMessageList() const
{
    // Builds a list of base class pointers for QML. Only the list is new; the line objects are
    // still the model's own.
    QList<QObject*> list;
    list.reserve(m_messages.size());
    for (QmlGuiLoadingMessage* message : m_messages) {
        list.append(message);
    }
    return list;
}

void QmlGuiLoadingModel::addNewMessage(QString label)
{
    auto* message = new QmlGuiLoadingMessage(label, ICON_ONGOING);
    // The screens only read the lines; the model deletes them.
    QQmlEngine::setObjectOwnership(message, QQmlEngine::CppOwnership);
    m_messages.append(message);
    m_current = message;
    emit messageListChanged();
}

void QmlGuiLoadingModel::setLastLoadingMessageOnGoing(const QString& toolTip)
{
    m_current->setIcon(ICON_ONGOING);
    m_current->setIconColor(QmlGuiLoadingMessage::GRAY);
    // This also switches the tool tip on. Success switches it off again, while skipped and failed
    // leave it as it is.
    m_current->setToolTip(toolTip);
    emit messageListChanged();
}

void QmlGuiLoadingModel::setLastLoadingMessageSuccess()
{
    m_current->setIcon(ICON_SUCCESS);
    m_current->setIconColor(QmlGuiLoadingMessage::GREEN);
    // Emits no signal of its own, so the list signal below is what brings this change to the
    // screen.
    m_current->setShowToolTip(false);
    emit messageListChanged();
}

void QmlGuiLoadingModel::setLastLoadingMessageSkipped()
{
    // Skipped and failed share this icon; yellow or red is the only difference between them.
    m_current->setIcon(ICON_ATTENTION);
    m_current->setIconColor(QmlGuiLoadingMessage::YELLOW);
    emit messageListChanged();
}

void QmlGuiLoadingModel::setLastLoadingMessageFailed()
{
    m_current->setIcon(ICON_ATTENTION);
    m_current->setIconColor(QmlGuiLoadingMessage::RED);
    emit messageListChanged();
}

void QmlGuiLoadingModel::deleteLines()
{
    // Must come before the deletion, since m_current usually points at one of the lines. Later
    // outcome calls then change the placeholder instead of freed memory.
    m_current = m_placeholder;
    qDeleteAll(m_messages);
    m_messages.clear();
}

void QmlGuiLoadingModel::clearLoadingMessage()
{
    // The list is already empty when the signal goes out, so the screen that reads it again gets
    // no lines.
    deleteLines();
    emit messageListChanged();
    m_progressMessage.clear();
    emit progressMessageChanged();
}

void QmlGuiLoadingModel::showTimeOutWarning()
{
    setTimeoutWarning(true);
}

void QmlGuiLoadingModel::hideTimeOutWarning()
{
    setTimeoutWarning(false);
}

void QmlGuiLoadingModel::setTimeoutWarning(bool warning)
{
    m_timeoutWarning = warning;
    emit timeoutWarningChanged();
}

void QmlGuiLoadingModel::setTextTimeOutWarning(const QString& text)
{
    setTimeoutWarningText(text);
}

void QmlGuiLoadingModel::setTimeoutWarningText(QString text)
{
    m_timeoutWarningText = text;
    emit timeoutWarningTextChanged();
}

void QmlGuiLoadingModel::enableSkipping()
{
    setSkip(true);
}

void QmlGuiLoadingModel::disableSkipping()
{
    setSkip(false);
}

void QmlGuiLoadingModel::setSkip(bool skip)
{
    m_skip = skip;
    emit skipChanged();
}

void QmlGuiLoadingModel::showStealthIcon()
{
    setStealth(true);
}

void QmlGuiLoadingModel::hideStealthIcon()
{
    setStealth(false);
}

void QmlGuiLoadingModel::setStealth(bool stealth)
{
    m_stealth = stealth;
    emit stealthChanged();
}

void QmlGuiLoadingModel::showObsTCPInfo(bool show)
{
    m_isObsTCP = show;
    emit isObsTCPChanged();
}

void QmlGuiLoadingModel::showSSLInfo(bool show)
{
    m_isSSLConnection = show;
    emit isSSLConnectionChanged();
}

void QmlGuiLoadingModel::setFlag(QString flag)
{
    m_flag = flag;
    emit flagChanged();
}

void QmlGuiLoadingModel::setCountry(QString country)
{
    m_country = country;
    emit countryChanged();
}

void QmlGuiLoadingModel::setCity(QString city)
{
    m_city = city;
    emit cityChanged();
}

void QmlGuiLoadingModel::setFavorite(bool favorite)
{
    m_favorite = favorite;
    emit favoriteChanged();
}

void QmlGuiLoadingModel::setProgressMessage(QString message)
{
    m_progressMessage = message;
    emit progressMessageChanged();
}

void QmlGuiLoadingModel::setShowLoadingDrawer(bool show)
{
    m_showLoadingDrawer = show;
    emit showLoadingDrawerChanged();
}

void QmlGuiLoadingModel::onDisconnectClicked()
{
    emit abortConnection();
}

void QmlGuiLoadingModel::onSkipClicked()
{
    emit skipCurrentOperation();
}

void QmlGuiLoadingModel::setServerAsFavorite()
{
    // Does not touch m_favorite. The displayed state changes only when setFavorite is called on
    // this model.
    m_controller->setFavorite(true);
}

void QmlGuiLoadingModel::unsetServerAsFavorite()
{
    m_controller->setFavorite(false);
}
