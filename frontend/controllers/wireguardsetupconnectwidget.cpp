/*
 * Fills the connect model's WireGuard port list for a site and picks the port to show, taken from
 * the saved preferences or from the current screen. Both routes end in setUpPortCB, which rebuilds
 * the list. The cipher functions return empty values and the OpenVPN icons are hidden, as no
 * cipher is chosen here.
 */
#include "wireguardsetupconnectwidget.h"

#include "frontend/qml/qmlguiconnectmodel.h"
#include "model/connectionpreferences.h"
#include "model/guisettings.h"

WireGuardSetupConnectWidget::WireGuardSetupConnectWidget(QmlGuiConnectModel* model)
    : AbstractSetupConnectWidget(model)
{
}

void WireGuardSetupConnectWidget::setUpComboBoxesFromSettings(const ServerSiteDetails& site)
{
    GuiSettings settings;
    setUpPortCB(site, getPortFromSettings(settings));
}

void WireGuardSetupConnectWidget::setUpComboBoxesFromUI(const ServerSiteDetails& site,
                                                        const GuiServerFilter& /*filter*/)
{
    // The shown port is read before setUpPortCB clears the list, so the user's choice survives a
    // change of site if the new site offers it too.
    setUpPortCB(site, currentPort());
}

void WireGuardSetupConnectWidget::updateCipherIcons(const ServerSiteDetails& /*site*/)
{
    hideOpenVpnIcons();
}

OpenVpnConfigCipher WireGuardSetupConnectWidget::getCurrentConfigCipher()
{
    return OpenVpnConfigCipher();
}

QString WireGuardSetupConnectWidget::getCurrentCipherString()
{
    return QString();
}

void WireGuardSetupConnectWidget::setUpPortCB(const ServerSiteDetails& site, int selectedPort)
{
    m_model->clearWireGuard();
    // Stays disabled unless at least one port is added below.
    m_model->enableWireGuard(false);
    const QList<int> ports =
        site.hasDedicatedIp() ? QList<int> {site.getDedicatedWireGuardPort()} : site.getWireguardRemotePortList();
    for (int port : ports) {
        m_model->addItemToWireGuard(WireGuardPort(port));
    }
    // The first matching entry wins; a selected port that the site does not offer sets no index
    // here.
    for (int i = 0; i < m_model->getCountWireGuardPort(); ++i) {
        if (m_model->getItemAtWireGuardPort(i) == selectedPort) {
            m_model->setIndexWireGuardPort(i);
            break;
        }
    }
    if (m_model->getCountWireGuardPort() > 0) {
        m_model->enableWireGuard(true);
    }
}

int WireGuardSetupConnectWidget::getPortFromSettings(GuiSettings& settings)
{
    return ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getWireGuardPort();
}

int WireGuardSetupConnectWidget::currentPort()
{
    return m_model->isWireGuardPortValid() ? m_model->getWireGuardPort() : WireGuardPort().getPort();
}
