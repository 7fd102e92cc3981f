#pragma once

#include "model/openvpnconfigcipher.h"

#include <QString>

class GuiServerFilter;
class QmlGuiConnectModel;
class ServerSiteDetails;

// Fills the connect screen's choices of one tunnel type into the model and
// preselects what the saved preferences or the screen hold. The controller
// keeps exactly one and replaces it when the tunnel type changes. A
// strategy writes nothing to the settings and keeps no state besides the
// model, which outlives it.
class AbstractSetupConnectWidget
{
public:
    explicit AbstractSetupConnectWidget(QmlGuiConnectModel* model);
    virtual ~AbstractSetupConnectWidget() = default;
    AbstractSetupConnectWidget(const AbstractSetupConnectWidget&) = delete;
    AbstractSetupConnectWidget& operator=(const AbstractSetupConnectWidget&) = delete;

    // Fills the choices for the site and preselects the saved ones.
    virtual void setUpComboBoxesFromSettings(const ServerSiteDetails& site) = 0;
    // Refills the choices for the site, keeping what the screen shows, and
    // honours the filter through which the site was chosen.
    virtual void setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter) = 0;
    virtual void updateCipherIcons(const ServerSiteDetails& site) = 0;
    // The OpenVPN offer the screen's choices select; an invalid offer for
    // the other tunnel types.
    virtual OpenVpnConfigCipher getCurrentConfigCipher() = 0;
    // The cipher the screen shows; a null text for the other tunnel types.
    virtual QString getCurrentCipherString() = 0;

protected:
    // What the tunnel types without OpenVPN's icons show: none of them.
    void hideOpenVpnIcons();

    QmlGuiConnectModel* m_model;
};
