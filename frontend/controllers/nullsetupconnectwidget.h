/*
 * Declares a stand-alone variant of AbstractSetupConnectWidget that adds no state and no methods
 * of its own, so it can replace the other variants wherever the base class is used.
 */
#pragma once

#include "frontend/controllers/abstractsetupconnectwidget.h"

// IPsec: nothing to choose; only the OpenVPN icons are hidden.
class NullSetupConnectWidget : public AbstractSetupConnectWidget
{
public:
    explicit NullSetupConnectWidget(QmlGuiConnectModel* model);

    void setUpComboBoxesFromSettings(const ServerSiteDetails& site) override;
    void setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter) override;
    void updateCipherIcons(const ServerSiteDetails& site) override;
    OpenVpnConfigCipher getCurrentConfigCipher() override;
    QString getCurrentCipherString() override;
};
