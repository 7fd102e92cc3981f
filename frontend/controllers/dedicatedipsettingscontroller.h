#pragma once

#include "config/halvorenserversite.h"

#include <QList>
#include <QString>

#include <memory>

class BackendSettings;
class DefaultServerStage;
class GuiSettings;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;
class ServerSiteEntryDialog;

// The dedicated-IP group of the server-sites page: the list is the page's
// working copy of the stored entries, written back on save. A change of the
// default server is staged and written on save as well (see
// DefaultServerStage); the settings widget shares one stage between this
// page and the personal remote VPN page.
class DedicatedIpSettingsController
{
public:
    DedicatedIpSettingsController();

    void setup(QListWidget* list, QPushButton* add, QPushButton* modify, QPushButton* remove,
               QCheckBox* refreshKeyCheckBox);
    void setDefaultServerStage(std::shared_ptr<DefaultServerStage> stage);

    // Also drops a staged default change: the list is the store's again.
    void loadSettings(BackendSettings& settings);
    // The list, then the staged default change.
    void saveSettings(BackendSettings& settings);

    void setServerSitesInList(QList<HalvorenServerSite> sites);
    QList<HalvorenServerSite> getServerSitesInList();

    void onServerSitesStackedWidgetSelected();
    // Each true exactly when the dialog was accepted with "Set as default".
    bool onServerSitesDedicatedIpAddClicked(QWidget* parent, QList<QString> alreadyUsedIps,
                                            BackendSettings& settings);
    bool onServerSitesDedicatedIpModifyClicked(QWidget* parent, QList<QString> alreadyUsedIps,
                                               BackendSettings& settings);
    bool execServerSiteEntryDialog(ServerSiteEntryDialog& dialog, BackendSettings& settings);
    void onServerSitesDedicatedIpRemoveClicked(GuiSettings& settings, QWidget* parent);
    void onServerSitesDedicatedIpListItemSelectionChanged();

private:
    QListWidgetItem* newItem(const HalvorenServerSite& site);

    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_remove = nullptr;
    QCheckBox* m_refreshKeyCheckBox = nullptr;
    std::shared_ptr<DefaultServerStage> m_stage;
};
