#pragma once

#include "frontend/controllers/abstractsetupconnectwidget.h"

class GuiSettings;

// WireGuard: the port to reach the server on.
class WireGuardSetupConnectWidget : public AbstractSetupConnectWidget
{
public:
    explicit WireGuardSetupConnectWidget(QmlGuiConnectModel* model);

    void setUpComboBoxesFromSettings(const ServerSiteDetails& site) override;
    // The filter does not concern WireGuard.
    void setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter) override;
    void updateCipherIcons(const ServerSiteDetails& site) override;
    OpenVpnConfigCipher getCurrentConfigCipher() override;
    QString getCurrentCipherString() override;

    // A dedicated site offers its own port only; others their list, unsorted.
    void setUpPortCB(const ServerSiteDetails& site, int selectedPort);
    // 0 when the saved preferences are of another tunnel type.
    int getPortFromSettings(GuiSettings& settings);
    // The shown port, 1443 when none is.
    int currentPort();
};
