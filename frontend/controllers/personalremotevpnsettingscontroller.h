#pragma once

#include "engines/wireguard/wireguardconfig.h"

#include <QList>
#include <QString>

#include <memory>

class BackendSettings;
class DefaultServerStage;
class GuiSettings;
class PersonalRemoteVpnEntryDialog;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

// The personal remote VPN group of the server-sites page: the user's own
// WireGuard files as a working copy of the stored list, written back on
// save. Like the dedicated-IP page it stages a change of the default server
// until save (see DefaultServerStage).
class PersonalRemoteVpnSettingsController
{
public:
    // The page of the partner web shop that sells such servers.
    static const QString SHOP_URL;

    PersonalRemoteVpnSettingsController();

    void setup(QListWidget* list, QPushButton* remove, QLabel* link);
    void setDefaultServerStage(std::shared_ptr<DefaultServerStage> stage);

    // Also drops a staged default change: the list is the store's again.
    void loadSettings(BackendSettings& settings);
    // The list, then the staged default change.
    void saveSettings(BackendSettings& settings);

    void setWireguardConfigInList(QList<WireGuardConfig> configs);
    QList<WireGuardConfig> getWireguardConfigInList();

    // True when the new entry was made the default server.
    bool onServerSitesPersonalRemoteVpnAddClicked(QWidget* parent, QList<QString> alreadyUsedIps,
                                                  BackendSettings& settings);
    bool execPersonalRemoteVpnEntryDialog(PersonalRemoteVpnEntryDialog& dialog, BackendSettings& settings);
    void onServerSitesPersonalRemoteVpnRemoveClicked(GuiSettings& settings, QWidget* parent);
    void onServerSitesPersonalRemoteVpnListItemSelectionChanged();

private:
    QListWidgetItem* newItem(const WireGuardConfig& config);

    QListWidget* m_list = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_link = nullptr;
    std::shared_ptr<DefaultServerStage> m_stage;
};
