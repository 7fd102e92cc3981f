/*
 * Maps each progress report to calls on the loading model. updateProgress is the entry point: Init
 * prepares the screen through configure, Ongoing adds a line for a new step, and the outcome
 * states mark the line added last, so reports must arrive in the order the steps run. One timer
 * serves the steps in turn. configure also keeps the refreshed server site, whose favourite flag
 * setFavorite later writes to the settings.
 */
#include "vpnfrontendloadingcontroller.h"

#include "config/halvorenserversite.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectionparameters.h"
#include "model/countrycode.h"
#include "model/guisettings.h"

#include <QDebug>
#include <QObject>

VpnFrontendLoadingController::VpnFrontendLoadingController(QmlGuiLoadingModel* model)
    : m_model(model)
{
    QObject::connect(&m_warningTimer, &QTimer::timeout, &m_warningTimer, [this]() { m_model->showTimeOutWarning(); });
}

VpnFrontendLoadingController::~VpnFrontendLoadingController()
{
    m_warningTimer.stop();
}

// A QTimer repeats by default, so until this is called a slow step would ask for the warning every
// 5 seconds instead of once.
void VpnFrontendLoadingController::setTimerSingleShot()
{
    m_warningTimer.setSingleShot(true);
}

// QObject::tr hands back its source when no translation is found, so text == source marks a
// missing entry. A translation identical to its source counts as missing too. A missing label
// comes back as key and suffix joined.
QString VpnFrontendLoadingController::stepText(const QString& key, const QString& suffix)
{
    const QString source = key + suffix;
    const QString text = QObject::tr(source.toUtf8().constData());
    if (text == source && suffix != VpnStartupProgress::SUFFIX_LABEL
        && suffix != VpnStartupProgress::SUFFIX_LABEL_SHORT) {
        return QString();
    }
    return text;
}

void VpnFrontendLoadingController::updateProgress(const VpnStartupProgress& progress)
{
    const QString& key = progress.getProgressMessageKey();
    using State = VpnStartupProgress::ProgressState;
    switch (progress.getState()) {
    case State::Init:
        // configure hides a visible warning but does not stop the timer, so the countdown started
        // here survives the next call.
        startWarningTimer(stepText(key, VpnStartupProgress::SUFFIX_WARNING));
        configure(progress.getConnectionParameters());
        break;
    case State::Success:
        m_model->setLastLoadingMessageSuccess();
        break;
    case State::Failed:
        m_model->setLastLoadingMessageFailed();
        break;
    case State::Skipped:
        m_model->setLastLoadingMessageSkipped();
        break;
    case State::Ongoing:
    case State::OngoingSkippable:
        startWarningTimer(stepText(key, VpnStartupProgress::SUFFIX_WARNING));
        // The line has to be added first: the next call works on the last line and would otherwise
        // change the previous step's.
        m_model->addNewMessage(stepText(key, VpnStartupProgress::SUFFIX_LABEL));
        m_model->setLastLoadingMessageOnGoing(stepText(key, VpnStartupProgress::SUFFIX_TOOLTIP));
        m_model->setProgressMessage(stepText(key, VpnStartupProgress::SUFFIX_LABEL_SHORT));
        break;
    // The timer is left alone here, so the 5 seconds run from the step's Ongoing report, however
    // often it reports progress.
    case State::Progressing:
    case State::ProgressingSkippable:
        // The running step gets its spinner and tool tip again; no new line.
        m_model->setLastLoadingMessageOnGoing(stepText(key, VpnStartupProgress::SUFFIX_TOOLTIP));
        break;
    default:
        break;
    }
    // Runs after the switch, because configure has just turned skipping off for Init and the
    // report must have the last word.
    if (progress.isSkippable()) {
        m_model->enableSkipping();
    } else {
        m_model->disableSkipping();
    }
}

void VpnFrontendLoadingController::configure(QSharedPointer<ConnectionParameters> parameters)
{
    m_model->setSkip(false);
    m_model->hideTimeOutWarning();

    if (parameters) {
        HalvorenServerSite site = parameters->getServerSite();
        m_serverSite = site.toServerSiteDetails();
    } else {
        m_serverSite = ServerSiteDetails();
    }
    GuiSettings settings;
    m_serverSite.refresh(settings);

    const CountryCode* country = CountryCode::findByIsoCode(m_serverSite.getCountryCode());
    m_model->setFlag(country->getFlag());
    m_model->setCountry(country->getCountryName());
    m_model->setCity(m_serverSite.getCityName());
    m_model->setFavorite(m_serverSite.hasFavorite());

    const bool obfuscated = parameters && parameters->isCipherObfuscated();
    const int mode = parameters ? parameters->getSecureTunnelMode() : ConnectionParameterInterface::SECURETUNNEL_NONE;
    m_model->showObsTCPInfo(obfuscated);
    if (mode == ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS) {
        m_model->showStealthIcon();
    } else {
        m_model->hideStealthIcon();
    }
    m_model->showSSLInfo(mode == ConnectionParameterInterface::SECURETUNNEL_STUNNEL);

    m_model->clearLoadingMessage();
}

void VpnFrontendLoadingController::startWarningTimer(const QString& text)
{
    // Stopping comes first so that a step without a warning text also cancels the countdown of the
    // step before it.
    m_warningTimer.stop();
    m_model->hideTimeOutWarning();
    m_model->setTextTimeOutWarning(text);
    if (!text.trimmed().isEmpty()) {
        m_warningTimer.start(WARNING_DELAY_MS);
    }
}

void VpnFrontendLoadingController::setFavorite(bool favorite)
{
    qDebug() << "CHANIONG";
    GuiSettings settings;
    const QString id = m_serverSite.getId();
    // Before the first attempt there is no site whose flag could change.
    if (id.isEmpty()) {
        return;
    }
    if (favorite) {
        settings.setHasFavorite(id);
    } else {
        settings.forgetHasFavorite(id);
    }
}
