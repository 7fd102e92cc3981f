/*
 * Fills the model's list of ways to connect for one server site and selects an entry. The wish
 * comes from the stored preferences or from what the model shows now, and both paths end in
 * setUpProtocolCB(), which rebuilds the list. The cipher getters return default-made values, as no
 * cipher is chosen here.
 */
#include "openconnectsetupconnectwidget.h"

#include "frontend/qml/qmlguiconnectmodel.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/guisettings.h"

OpenConnectSetupConnectWidget::OpenConnectSetupConnectWidget(QmlGuiConnectModel* model)
    : AbstractSetupConnectWidget(model)
{
}

void OpenConnectSetupConnectWidget::setUpComboBoxesFromSettings(const ServerSiteDetails& site)
{
    GuiSettings settings;
    const QSharedPointer<ConnectionPreferences> preferences =
        ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    setUpProtocolCB(site, preferences->getOpenConnectConnectVia());
}

void OpenConnectSetupConnectWidget::setUpComboBoxesFromUI(const ServerSiteDetails& site,
                                                          const GuiServerFilter& /*filter*/)
{
    // Read before setUpProtocolCB() clears the list it comes from; without a valid choice, TCP is
    // the wish.
    const ConnectVia* shown =
        m_model->isOpenConnectProtocolValid() ? m_model->getOpenConnectConnectViaProtocol() : ConnectVia::TCP();
    setUpProtocolCB(site, *shown);
}

void OpenConnectSetupConnectWidget::updateCipherIcons(const ServerSiteDetails& /*site*/)
{
    hideOpenVpnIcons();
}

OpenVpnConfigCipher OpenConnectSetupConnectWidget::getCurrentConfigCipher()
{
    return OpenVpnConfigCipher();
}

QString OpenConnectSetupConnectWidget::getCurrentCipherString()
{
    return QString();
}

void OpenConnectSetupConnectWidget::setUpProtocolCB(const ServerSiteDetails& site, const ConnectVia& selected)
{
    m_model->clearOpenConnect();
    // Stays disabled for a site that supports no way to connect, since chosen is then -1 and the
    // last block is skipped.
    m_model->enableOpenConnect(false);
    for (ConnectVia* connectVia : site.supportedOpenConnectConnectVia()) {
        m_model->addItemToOpenConnect(connectVia->getDisplayName(), connectVia);
    }
    // The first one when the site lacks the chosen one, so that the screen
    // shows what the model holds.
    int chosen = m_model->getCountOpenConnect() > 0 ? 0 : -1;
    for (int i = 0; i < m_model->getCountOpenConnect(); ++i) {
        const ConnectVia* item = m_model->getItemAtOpenConnectConnectViaProtocol(i);
        // Compares the values, not the pointers. With UDP and TCP listed and TCP wanted, chosen
        // goes from 0 to 1.
        if (item != nullptr && *item == selected) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0) {
        m_model->setIndexOpenConnect(chosen);
        m_model->enableOpenConnect(true);
    }
}
