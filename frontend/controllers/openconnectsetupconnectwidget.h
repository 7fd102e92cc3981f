/*
 * Declares a variant with one box to fill: both set-up methods share the private
 * setUpProtocolCB(), and the choice itself is kept in the model, not here.
 */
#pragma once

#include "frontend/controllers/abstractsetupconnectwidget.h"

// A forward declaration is enough, as the type appears below only by reference.
class ConnectVia;

// OpenConnect: the way to connect (UDP or TCP).
class OpenConnectSetupConnectWidget : public AbstractSetupConnectWidget
{
public:
    explicit OpenConnectSetupConnectWidget(QmlGuiConnectModel* model);

    void setUpComboBoxesFromSettings(const ServerSiteDetails& site) override;
    // The filter does not concern OpenConnect.
    void setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter) override;
    void updateCipherIcons(const ServerSiteDetails& site) override;
    OpenVpnConfigCipher getCurrentConfigCipher() override;
    QString getCurrentCipherString() override;

private:
    void setUpProtocolCB(const ServerSiteDetails& site, const ConnectVia& selected);
};
