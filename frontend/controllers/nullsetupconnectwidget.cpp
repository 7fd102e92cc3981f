/*
 * Serves a connection type without protocol, port or cipher boxes: the set-up and update calls
 * ignore site and filter and just hide icons, while the getters hand back default-made values in
 * place of a choice.
 */
#include "nullsetupconnectwidget.h"

NullSetupConnectWidget::NullSetupConnectWidget(QmlGuiConnectModel* model)
    : AbstractSetupConnectWidget(model)
{
}

void NullSetupConnectWidget::setUpComboBoxesFromSettings(const ServerSiteDetails& /*site*/)
{
    hideOpenVpnIcons();
}

void NullSetupConnectWidget::setUpComboBoxesFromUI(const ServerSiteDetails& /*site*/, const GuiServerFilter& /*filter*/)
{
    hideOpenVpnIcons();
}

void NullSetupConnectWidget::updateCipherIcons(const ServerSiteDetails& /*site*/)
{
    hideOpenVpnIcons();
}

OpenVpnConfigCipher NullSetupConnectWidget::getCurrentConfigCipher()
{
    return OpenVpnConfigCipher();
}

QString NullSetupConnectWidget::getCurrentCipherString()
{
    return QString();
}
