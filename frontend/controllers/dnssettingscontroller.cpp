#include "dnssettingscontroller.h"

#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "frontend/widgets/dnslistdialog.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "frontend/widgets/systemnameserversettingdialog.h"
#include "model/dnsmanagerpreference.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace {

// An unknown text leaves the box where it is.
void selectText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void addAction(QComboBox* box, const DnsPreferenceAction& action)
{
    box->addItem(action.getDisplayName(), QVariant::fromValue(action));
}

DnsPreferenceAction currentAction(const QComboBox* box)
{
    return box->currentData(Qt::UserRole).value<DnsPreferenceAction>();
}

} // namespace

DnsSettingsController::DnsSettingsController() = default;

void DnsSettingsController::setup(QCheckBox* blockOutsideDns, QCheckBox* refreshDNSCache, QPushButton* cleanDNSCache,
                                  QCheckBox* lookupHostnameBeforeConnecting, QLabel* dnsManagerLabel,
                                  QComboBox* dnsManagerComboBox, QRadioButton* useAdBlockDns,
                                  QRadioButton* useCustomDns, QLabel* onStartDnsLabel, QComboBox* onStartDnsComboBox,
                                  QLabel* beforeConnectDnsLabel, QComboBox* beforeConnectDnsComboBox,
                                  QLabel* afterConnectDnsLabel, QComboBox* afterConnectDnsComboBox,
                                  QComboBox* recoverDNSStackOnStart)
{
    m_blockOutsideDns = blockOutsideDns;
    m_refreshDNSCache = refreshDNSCache;
    m_cleanDNSCache = cleanDNSCache;
    m_lookupHostnameBeforeConnecting = lookupHostnameBeforeConnecting;
    m_dnsManagerLabel = dnsManagerLabel;
    m_dnsManagerComboBox = dnsManagerComboBox;
    m_useAdBlockDns = useAdBlockDns;
    m_useCustomDns = useCustomDns;
    m_onStartDnsLabel = onStartDnsLabel;
    m_onStartDnsComboBox = onStartDnsComboBox;
    m_beforeConnectDnsLabel = beforeConnectDnsLabel;
    m_beforeConnectDnsComboBox = beforeConnectDnsComboBox;
    m_afterConnectDnsLabel = afterConnectDnsLabel;
    m_afterConnectDnsComboBox = afterConnectDnsComboBox;
    m_recoverDNSStackOnStart = recoverDNSStackOnStart;

    // This platform has neither choice.
    m_blockOutsideDns->hide();
    m_dnsManagerLabel->hide();
    m_dnsManagerComboBox->hide();
}

void DnsSettingsController::loadSettings(BackendSettings& settings)
{
    m_recoverDNSStackOnStart->clear();
    for (const DnsRecoveryPreference& preference : {DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover(),
                                                    DnsRecoveryPreference::getDnsRecoveryPreferenceForget()})
        m_recoverDNSStackOnStart->addItem(preference.getDisplayName(), QVariant::fromValue(preference));
    selectText(m_recoverDNSStackOnStart, settings.recoverDNSStackOnStart().getDisplayName());

    const bool adBlocking = settings.isAdBlockingDnsPreferred();
    m_useAdBlockDns->setChecked(adBlocking);
    m_useCustomDns->setChecked(!adBlocking);

    m_dnsList = settings.getCustomDNS();
    refreshDnsPreferenceComboBoxes();

    selectText(m_afterConnectDnsComboBox, settings.getDnsPreferenceActionAfterConnect().getDisplayName());

    const DnsPreferenceAction onStart = settings.getDnsPreferenceActionOnStart();
    const DnsPreferenceAction beforeConnect = settings.getDnsPreferenceActionBeforeConnect();
    if (onStart.getPreference() == DnsPreferenceAction::NONE
        && beforeConnect.getPreference() == DnsPreferenceAction::NONE) {
        // Rarely wanted: offered only to those who already chose them.
        m_onStartDnsComboBox->hide();
        m_beforeConnectDnsComboBox->hide();
        m_onStartDnsLabel->hide();
        m_beforeConnectDnsLabel->hide();
    } else {
        selectText(m_onStartDnsComboBox, onStart.getDisplayName());
        selectText(m_beforeConnectDnsComboBox, beforeConnect.getDisplayName());
    }

    m_dnsManagerComboBox->clear();
    for (DnsManagerPreference* manager : DnsManagerPreference::ALL_DNSMANAGER_SETTINGS())
        m_dnsManagerComboBox->addItem(manager->displayName(), QVariant::fromValue(manager));
    selectText(m_dnsManagerComboBox, settings.getDnsManagerSettings()->displayName());

    m_refreshDNSCache->setChecked(settings.getRefreshDNSCache());
    m_cleanDNSCache->setEnabled(DnsJson::isLocalDNSCachePresent());
    m_lookupHostnameBeforeConnecting->setChecked(settings.getLookupHostnameBeforeConnecting());
}

void DnsSettingsController::saveSettings(BackendSettings& settings)
{
    const QVariant recovery = m_recoverDNSStackOnStart->currentData(Qt::UserRole);
    if (recovery.canConvert<DnsRecoveryPreference>())
        settings.setRecoverDNSStackOnStart(recovery.value<DnsRecoveryPreference>());
    settings.setCustomDNS(m_dnsList);
    settings.setAdBlockingDnsPreferred(m_useAdBlockDns->isChecked());
    settings.setDnsPreferenceActionOnStart(currentAction(m_onStartDnsComboBox));
    settings.setDnsPreferenceActionBeforeConnect(currentAction(m_beforeConnectDnsComboBox));
    settings.setDnsPreferenceActionAfterConnect(currentAction(m_afterConnectDnsComboBox));
    if (auto* manager = m_dnsManagerComboBox->currentData(Qt::UserRole).value<DnsManagerPreference*>())
        settings.setDnsManagerSettings(*manager);
    settings.setRefreshDNSCache(m_refreshDNSCache->isChecked());
    settings.setLookupHostnameBeforeConnecting(m_lookupHostnameBeforeConnecting->isChecked());
}

void DnsSettingsController::refreshDnsPreferenceComboBoxes()
{
    const QString onStart = m_onStartDnsComboBox->currentText();
    const QString beforeConnect = m_beforeConnectDnsComboBox->currentText();
    const QString afterConnect = m_afterConnectDnsComboBox->currentText();

    m_onStartDnsComboBox->clear();
    m_beforeConnectDnsComboBox->clear();
    m_afterConnectDnsComboBox->clear();

    const DnsPreferenceAction none = DnsPreferenceAction::getDnsPreferenceActionNone();
    addAction(m_onStartDnsComboBox, none);
    addAction(m_beforeConnectDnsComboBox, none);
    addAction(m_afterConnectDnsComboBox, DnsPreferenceAction::getDnsPreferenceActionPushed());
    for (const DnsPreferenceAction& action : DnsPreferenceAction::getAdditionalDnsPreferenceActionForAfterConnected())
        addAction(m_afterConnectDnsComboBox, action);

    for (const DnsListEntry& entry : std::as_const(m_dnsList)) {
        const DnsPreferenceAction custom = DnsPreferenceAction::getDnsPreferenceActionCustom(entry);
        addAction(m_onStartDnsComboBox, custom);
        addAction(m_beforeConnectDnsComboBox, custom);
        addAction(m_afterConnectDnsComboBox, custom);
    }

    selectText(m_onStartDnsComboBox, onStart);
    selectText(m_beforeConnectDnsComboBox, beforeConnect);
    selectText(m_afterConnectDnsComboBox, afterConnect);
}

void DnsSettingsController::onDnsListWidgetClicked(QWidget* parent)
{
    QSet<DnsListEntry> shown(m_dnsList.cbegin(), m_dnsList.cend());
    for (const DnsPreferenceAction& action : DnsPreferenceAction::getAdditionalDnsPreferenceActionForAfterConnected())
        shown.insert(action.getDnsListEntry());

    const QList<DnsListEntry> inUse{currentAction(m_onStartDnsComboBox).getDnsListEntry(),
                                    currentAction(m_beforeConnectDnsComboBox).getDnsListEntry(),
                                    currentAction(m_afterConnectDnsComboBox).getDnsListEntry()};

    DnsListDialog dialog(m_dnsList, shown, inUse, parent);
    if (dialog.exec())
        m_dnsList = dialog.getDnsList();
    refreshDnsPreferenceComboBoxes();
}

void DnsSettingsController::onUseAdBlockDnsToggled(bool checked)
{
    enableCustomDnsOption(!checked);
}

void DnsSettingsController::onUseCustomDnsToggled(bool checked)
{
    enableCustomDnsOption(checked);
}

void DnsSettingsController::enableCustomDnsOption(bool enable)
{
    const QString sheet = enable ? QStringLiteral("QLabel { color : white; }") : QStringLiteral("QLabel { color : grey; }");
    for (QLabel* label : {m_onStartDnsLabel, m_beforeConnectDnsLabel, m_afterConnectDnsLabel})
        label->setStyleSheet(sheet);
    for (QComboBox* box : {m_onStartDnsComboBox, m_beforeConnectDnsComboBox, m_afterConnectDnsComboBox})
        box->setEnabled(enable);
}

void DnsSettingsController::onSetSystemDNSButtonClicked(VpnBackend* backend, QWidget* parent)
{
    SystemNameServerSettingDialog dialog(backend, m_dnsList, parent);
    if (dialog.exec())
        qDebug() << "System NameServer are changed";
    else
        qDebug() << "System NameServer changing: operation aborted";
}

void DnsSettingsController::onCleanDNSCacheClicked(QWidget* parent)
{
    if (!DnsJson::cleanLocalDNSCache()) {
        NullEventMessageCloser closer;
        MessageBoxFactory::getInstance()->execMessageBox(
            parent, QObject::tr("Local DNS cache could not be deleted."), QMessageBox::Ok, 3, QString(), QString(),
            QMessageBox::NoButton, 0, &closer);
    }
    m_cleanDNSCache->setEnabled(false);
}
