/*
 * Moves the VPN page's values between the settings object and the form's widgets, and marks typed
 * values as acceptable or not. setup must come first, since every other member function except the
 * static box helper works through the widget pointers it stores. loadSettings then fills the
 * widgets, the on... handlers react to edits, and saveSettings reads the widgets back. The
 * handlers only recolour, show or enable widgets and fill in the MTU text; they write no setting.
 */
#include "vpnsettingscontroller.h"

#include "config/backendsettings.h"
#include "frontend/widgets/ipaddressedit.h"
#include "messaging/vpnbackend.h"
#include "model/countrycode.h"
#include "model/mtupreference.h"
#include "model/stealthproxyinfolistholder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGroupBox>
#include <QHostAddress>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>

// Applied by colourByAcceptance as the whole style sheet of a line edit, so any sheet set on that
// edit before is replaced.
const char* const VpnSettingsController::ACCEPTABLE_STYLE = "color : black";
const char* const VpnSettingsController::UNACCEPTABLE_STYLE = "color : red";

namespace {

// Selects the item with exactly this text; when there is none, the current selection stays as it
// was.
void selectText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void colourByAcceptance(QLineEdit* edit, bool acceptable)
{
    edit->setStyleSheet(QString::fromLatin1(acceptable ? VpnSettingsController::ACCEPTABLE_STYLE
                                                       : VpnSettingsController::UNACCEPTABLE_STYLE));
}

// Null when the box has no current item, because the empty variant converts to a null pointer;
// callers test for that.
MtuPreference* choiceOf(const QComboBox* box)
{
    return box->currentData(Qt::UserRole).value<MtuPreference*>();
}

} // namespace

VpnSettingsController::VpnSettingsController() = default;

void VpnSettingsController::setup(QWidget* settingsWidget, QLabel* tlsMinimumVersionLabel,
                                  QComboBox* tlsMinimumVersionComboBox, QComboBox* mtuComboBox, QLineEdit* mtuLineEdit,
                                  QComboBox* windowsDriverOptionComboBox, QLabel* windowsDriverOption,
                                  QComboBox* stunnelVersionComboBox, QRadioButton* proxySettingsDirect,
                                  QRadioButton* proxySettingsStealth, QComboBox* stealthProxyServer,
                                  QRadioButton* proxySettingsCustom, QComboBox* proxyProtocol,
                                  IpAddressEdit* proxyAddress, QLineEdit* proxyPort, QLabel* proxyAddressCheck,
                                  QGroupBox* wireGuardGroupBox, QLineEdit* wireGuardMtuLineEdit)
{
    // The pointers are stored before anything else because the rest of setup, including
    // setStealthProxies at its end, works through them.
    m_settingsWidget = settingsWidget;
    m_tlsMinimumVersionLabel = tlsMinimumVersionLabel;
    m_tlsMinimumVersionComboBox = tlsMinimumVersionComboBox;
    m_mtuComboBox = mtuComboBox;
    m_mtuLineEdit = mtuLineEdit;
    m_windowsDriverOptionComboBox = windowsDriverOptionComboBox;
    m_windowsDriverOption = windowsDriverOption;
    m_stunnelVersionComboBox = stunnelVersionComboBox;
    m_proxySettingsDirect = proxySettingsDirect;
    m_proxySettingsStealth = proxySettingsStealth;
    m_stealthProxyServer = stealthProxyServer;
    m_proxySettingsCustom = proxySettingsCustom;
    m_proxyProtocol = proxyProtocol;
    m_proxyAddress = proxyAddress;
    m_proxyPort = proxyPort;
    m_proxyAddressCheck = proxyAddressCheck;
    m_wireGuardGroupBox = wireGuardGroupBox;
    m_wireGuardMtuLineEdit = wireGuardMtuLineEdit;

    m_tlsMinimumVersionLabel->setToolTip(
        QCoreApplication::translate("SettingsWidget",
                                    "All Halvoren servers support TLS 1.2, so choosing TLS 1.0 is not recommended."));
    // The driver choice means nothing on this platform; it is still kept.
    m_windowsDriverOptionComboBox->hide();
    m_windowsDriverOption->hide();

    // The form's own items are replaced by ones that carry the enum value as an int. loadSettings
    // searches for that int and saveSettings reads it back, so the displayed text can be
    // translated freely.
    m_proxyProtocol->clear();
    m_proxyProtocol->insertItem(0, QCoreApplication::translate("SettingsWidget", "HTTP"),
                                QVariant(int(BackendSettings::HTTP)));
    m_proxyProtocol->insertItem(1, QCoreApplication::translate("SettingsWidget", "Socks5"),
                                QVariant(int(BackendSettings::SOCKS5)));

    // A line edit does not own its validator, so the settings widget is made the parent and frees
    // it. A validator still lets incomplete input stand, such as an empty field, which is why the
    // handlers and saveSettings ask hasAcceptableInput.
    m_proxyPort->setValidator(new QIntValidator(1, 65535, m_settingsWidget));
    m_mtuLineEdit->setValidator(new QIntValidator(MtuPreference::LOW_MTU, MtuPreference::HIGH_MTU, m_settingsWidget));
    m_wireGuardMtuLineEdit->setValidator(new QIntValidator(0, 65535, m_settingsWidget));

    m_wireGuardGroupBox->show();
    setStealthProxies();
}

void VpnSettingsController::setStealthProxies()
{
    // Clearing also drops the selection, and the first proxy added becomes the current one. The
    // user's stored proxy is selected again only by loadSettings.
    m_stealthProxyServer->clear();
    for (const StealthProxyInfo& proxy :
         StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->stealthProxyInfoList) {
        const CountryCode* country = CountryCode::findByIsoCode(proxy.getCountryCode());
        // The item data is the proxy's id as kept in the settings: country code, hyphen, city.
        // Code NL with city Amsterdam gives "NL-Amsterdam". loadSettings looks for this string and
        // saveSettings stores it, so a change of format would orphan ids already saved.
        m_stealthProxyServer->addItem(QIcon(QPixmap(country->getFlag())),
                                      country->getCountryName() + QStringLiteral(" - ") + proxy.getCity(),
                                      proxy.getCountryCode() + QStringLiteral("-") + proxy.getCity());
    }
    m_stealthProxyServer->setEnabled(m_stealthProxyServer->count() > 1);
}

void VpnSettingsController::loadSettings(BackendSettings& settings)
{
    // The strings must equal the items of the form's box, which is not filled here; a version
    // missing from the box leaves the selection unchanged.
    switch (settings.getTlsMinimumVersion()) {
    case BackendSettings::TLS_1_0: selectText(m_tlsMinimumVersionComboBox, QStringLiteral("1.0")); break;
    case BackendSettings::TLS_1_2: selectText(m_tlsMinimumVersionComboBox, QStringLiteral("1.2")); break;
    case BackendSettings::TLS_1_3: selectText(m_tlsMinimumVersionComboBox, QStringLiteral("1.3")); break;
    }

    // The box is rebuilt on each load, so repeated loads do not pile up duplicates. Each item
    // carries a pointer to the shared MtuPreference, not a copy, which is how saveSettings can
    // change the custom size in place.
    m_mtuComboBox->clear();
    for (MtuPreference* choice : MtuPreference::ALLMTUPREFERENCES())
        m_mtuComboBox->addItem(choice->displayName(), QVariant::fromValue(choice));
    const MtuPreference* stored = settings.getMtuPreference();
    selectText(m_mtuComboBox, stored->displayName());
    // Set explicitly because selecting the stored choice changes no index when it is already the
    // current one. Whether the field can be edited is decided in onMtuComboBoxCurrentIndexChanged,
    // not here.
    m_mtuLineEdit->setText(QString::number(stored->getMtu()));

    selectText(m_windowsDriverOptionComboBox,
               settings.getOpenVpnDriver() == BackendSettings::WINTUN ? QStringLiteral("WinTun") : QStringLiteral("Tap"));

    m_stunnelVersionComboBox->clear();
    m_stunnelVersionComboBox->addItem(QStringLiteral("5.42"));
    m_stunnelVersionComboBox->addItem(QStringLiteral("5.57"));
    // Any stored version other than 5.57 is shown as 5.42.
    selectText(m_stunnelVersionComboBox, settings.getSTunnelVersion() == BackendSettings::STUNNEL_5_57
                                             ? QStringLiteral("5.57")
                                             : QStringLiteral("5.42"));

    // The numbers are the stored form of the choice and match those written by saveSettings: 0
    // direct, 1 stealth, 2 custom. An unknown number is logged and shown as direct, so the next
    // save replaces it with 0.
    const int proxyType = int(settings.getProxySettings());
    switch (proxyType) {
    case 0: m_proxySettingsDirect->setChecked(true); break;
    case 1: m_proxySettingsStealth->setChecked(true); break;
    case 2: m_proxySettingsCustom->setChecked(true); break;
    default:
        qDebug() << "Unknown proxy settings type" << proxyType;
        m_proxySettingsDirect->setChecked(true);
        break;
    }

    // A stored proxy that is no longer listed falls back to the first entry, and saving with the
    // stealth option checked then stores that entry.
    setCurrentItemByDataOrFirstEntry(m_stealthProxyServer, settings.getStealthProxyId());
    setCurrentItemByDataOrFirstEntry(m_proxyProtocol, int(settings.getProxyProtocol()));

    // Hidden before the address is set, so a warning that onProxyAddressTextChanged raises for the
    // loaded text is not wiped out afterwards.
    m_proxyAddressCheck->hide();
    m_proxyAddress->setText(settings.getProxyAddress());
    m_proxyPort->setText(settings.getProxyPort());

    m_wireGuardMtuLineEdit->setText(QString::number(settings.getWireGuardMTUSize()));
}

// Copies the page into the settings; the backend may be null. A box text that matches none of the
// known strings leaves its setting untouched.
void VpnSettingsController::saveSettings(BackendSettings& settings, VpnBackend* backend)
{
    const QString tls = m_tlsMinimumVersionComboBox->currentText();
    if (tls == QLatin1String("1.3"))
        settings.setTlsMinimumVersion(BackendSettings::TLS_1_3);
    else if (tls == QLatin1String("1.2"))
        settings.setTlsMinimumVersion(BackendSettings::TLS_1_2);
    else if (tls == QLatin1String("1.0"))
        settings.setTlsMinimumVersion(BackendSettings::TLS_1_0);

    // The typed size goes into the choice before the choice is handed to the settings, so that
    // they receive the new size. An empty box gives null and keeps the stored preference.
    if (MtuPreference* choice = choiceOf(m_mtuComboBox)) {
        // Only the custom choice keeps a typed size; a size out of range
        // leaves it at its previous one.
        if (m_mtuLineEdit->hasAcceptableInput())
            choice->setMtuIfCustom(m_mtuLineEdit->text().toInt());
        settings.setMtuPreference(*choice);
    }

    const QString driver = m_windowsDriverOptionComboBox->currentText();
    if (driver == QLatin1String("Tap"))
        settings.setOpenVpnDriver(BackendSettings::TAP);
    else if (driver == QLatin1String("WinTun"))
        settings.setOpenVpnDriver(BackendSettings::WINTUN);

    // Comes after the driver is stored, and runs on every save with a backend, even if the driver
    // did not change.
    if (backend)
        backend->changeTapTunDriver();

    const QString stunnel = m_stunnelVersionComboBox->currentText();
    if (stunnel == QLatin1String("5.42"))
        settings.setSTunnelVersion(BackendSettings::STUNNEL_5_42);
    else if (stunnel == QLatin1String("5.57"))
        settings.setSTunnelVersion(BackendSettings::STUNNEL_5_57);

    // Only the details of the checked mode are written. Switching to direct, for instance, keeps
    // the stored stealth id and the custom address for a later return.
    if (m_proxySettingsDirect->isChecked()) {
        settings.setProxySettings(ServerSiteProperties::ProxyType(0));
    } else if (m_proxySettingsStealth->isChecked()) {
        settings.setProxySettings(ServerSiteProperties::ProxyType(1));
        settings.setStealthProxyId(m_stealthProxyServer->currentData(Qt::UserRole).toString());
    } else if (m_proxySettingsCustom->isChecked()) {
        settings.setProxySettings(ServerSiteProperties::ProxyType(2));
        const int protocol = m_proxyProtocol->currentData(Qt::UserRole).toInt();
        // Anything but SOCKS5 is stored as HTTP.
        settings.setProxyProtocol(protocol == BackendSettings::SOCKS5 ? BackendSettings::SOCKS5 : BackendSettings::HTTP);
        // As typed: the warnings do not stop saving.
        settings.setProxyAddress(m_proxyAddress->text());
        settings.setProxyPort(m_proxyPort->text());
    }

    // An unacceptable size, such as an empty field, keeps the stored one, unlike the proxy port
    // above.
    if (m_wireGuardMtuLineEdit->hasAcceptableInput())
        settings.setWireGuardMTUSize(m_wireGuardMtuLineEdit->text().toInt());
}

void VpnSettingsController::setCurrentItemByDataOrFirstEntry(QComboBox* box, const QVariant& value)
{
    // An empty box has no first entry to fall back on and keeps its index of -1.
    if (box->count() == 0)
        return;
    const int index = box->findData(value, Qt::UserRole);
    // findData returns -1 when nothing matches, so a result of 2 selects item 2 while -1 and 0
    // both select item 0.
    box->setCurrentIndex(index > 0 ? index : 0);
}

// An empty or blank field raises no warning. Other text must satisfy both the edit's own check and
// QHostAddress, which parses numeric addresses without any lookup, so a host name is flagged.
void VpnSettingsController::onProxyAddressTextChanged(const QString& text)
{
    m_proxyAddressCheck->hide();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!m_proxyAddress->hasAcceptableInput() || QHostAddress(trimmed).isNull())
        m_proxyAddressCheck->show();
}

// Has no exception for an empty field: it fails the 1 to 65535 range and gets the unacceptable
// style.
void VpnSettingsController::onProxyPortTextChanged()
{
    colourByAcceptance(m_proxyPort, m_proxyPort->hasAcceptableInput());
}

void VpnSettingsController::onMtuComboBoxCurrentIndexChanged(int index)
{
    // Index -1 is what a box reports when it is cleared, as loadSettings does before refilling it.
    if (index == -1)
        return;
    const MtuPreference* choice = choiceOf(m_mtuComboBox);
    if (!choice)
        return;
    // Shows the size held by the choice. A custom size reaches its choice only in saveSettings, so
    // one typed but not saved is lost on switching to another choice and back.
    m_mtuLineEdit->setText(QString::number(choice->getMtu()));
    m_mtuLineEdit->setEnabled(choice->isCustomMtu());
}

void VpnSettingsController::onMtuLineEditTextChanged()
{
    const MtuPreference* choice = choiceOf(m_mtuComboBox);
    // Only the custom choice can be marked red; the other sizes are not typed by the user, whose
    // field is disabled for them.
    colourByAcceptance(m_mtuLineEdit, !choice || !choice->isCustomMtu() || m_mtuLineEdit->hasAcceptableInput());
}

void VpnSettingsController::onWireGuardMtuLineEditTextChanged()
{
    // Acceptable means 0 to 65535, the range of the validator set in setup.
    colourByAcceptance(m_wireGuardMtuLineEdit, m_wireGuardMtuLineEdit->hasAcceptableInput());
}
