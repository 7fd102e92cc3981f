#pragma once

#include "config/openvpnconfigurationmodel.h"
#include "frontend/controllers/abstractsetupconnectwidget.h"
#include "model/comboboxconfigcipher.h"
#include "model/connectionparameterinterface.h"

class ConnectVia;
class ConnectionPreferences;

// OpenVPN: the way to connect, the port entry (a group of the site's
// offers), the cipher, and the three stealth options that may wrap the
// connection (stunnel, shadowsocks with its port, websocket tunnel with
// its port).
class OpenVpn243SetupConnectWidget : public AbstractSetupConnectWidget
{
public:
    explicit OpenVpn243SetupConnectWidget(QmlGuiConnectModel* model);

    void setUpComboBoxesFromSettings(const ServerSiteDetails& site) override;
    void setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter) override;
    void updateCipherIcons(const ServerSiteDetails& site) override;
    // Of an entry that groups several offers each call may draw another.
    OpenVpnConfigCipher getCurrentConfigCipher() override;
    QString getCurrentCipherString() override;

    // What to preselect from.
    OpenVpnConfigurationModel getSelectionCipherFromSettings();
    // Read before the boxes are refilled; the default selection while the
    // screen holds no valid protocol and port.
    OpenVpnConfigurationModel getSelectionCipherFromUI();

    void setUpProtocolCB(const ServerSiteDetails& site, const GuiServerFilter& filter,
                         const OpenVpnConfigurationModel& selection);
    void fillProtocolCBOptions(const ServerSiteDetails& site);
    void selectProtocolCBOption(const OpenVpnConfigurationModel& selection, const GuiServerFilter& filter);
    void setUpPortAuthBox(const ServerSiteDetails& site, const GuiServerFilter& filter,
                          const OpenVpnConfigurationModel& selection);
    void fillPortAuthBoxOptions(const ServerSiteDetails& site);
    void selectPortAuthBoxOption(const ServerSiteDetails& site, const GuiServerFilter& filter,
                                 const OpenVpnConfigurationModel& selection);
    void setUpCipherCB(const ServerSiteDetails& site, const OpenVpnConfigurationModel& selection);
    void fillCipherCBOptions(const ComboBoxConfigCipher& port);
    void selectCipherCBOption(const ComboBoxConfigCipher& port, const OpenVpnConfigurationModel& selection);
    // Enables, fills and ticks the stealth options for the chosen protocol
    // and port entry.
    void setUpStealthOptions(const ServerSiteDetails& site, const GuiServerFilter& filter,
                             const OpenVpnConfigurationModel& selection, int secureTunnelMode, int wsTunnelPort);

    // Ticked websocket tunnel 3, else stunnel 2, else shadowsocks 1, else 0.
    int getSecureTunnelModeFromUI();
    // 8458 while the screen lists no websocket-tunnel port.
    int getWsTunnelPortFromUI();
    // UDP while the screen lists no protocol.
    ConnectVia* currentProtocol();

private:
    static OpenVpnConfigurationModel selectionOf(const ConnectionPreferences& preferences);
    // The chosen port entry when valid, else the given fallback.
    ComboBoxConfigCipher chosenPortOr(const ComboBoxConfigCipher& fallback);
    // The chosen entry has exactly one port and the site runs the websocket
    // tunnel beside it.
    bool chosenPortAllowsWsTunnel(const ServerSiteDetails& site);
};
