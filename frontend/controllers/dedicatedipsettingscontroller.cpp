#include "dedicatedipsettingscontroller.h"

#include "config/backendsettings.h"
#include "frontend/controllers/defaultserverstage.h"
#include "frontend/widgets/serversiteentrydialog.h"
#include "model/countrycode.h"
#include "model/guisettings.h"

#include <QCheckBox>
#include <QDebug>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

DedicatedIpSettingsController::DedicatedIpSettingsController()
    : m_stage(std::make_shared<DefaultServerStage>())
{
}

void DedicatedIpSettingsController::setup(QListWidget* list, QPushButton* add, QPushButton* modify,
                                          QPushButton* remove, QCheckBox* refreshKeyCheckBox)
{
    m_list = list;
    m_add = add;
    m_modify = modify;
    m_remove = remove;
    m_refreshKeyCheckBox = refreshKeyCheckBox;
}

void DedicatedIpSettingsController::setDefaultServerStage(std::shared_ptr<DefaultServerStage> stage)
{
    if (stage) {
        m_stage = std::move(stage);
    }
}

void DedicatedIpSettingsController::loadSettings(BackendSettings& settings)
{
    m_stage->drop();
    m_refreshKeyCheckBox->setChecked(settings.getRefreshWireGuardPriKeyBeforeConnecting());
    setServerSitesInList(settings.serverSitesWithDedicatedIp());
}

void DedicatedIpSettingsController::saveSettings(BackendSettings& settings)
{
    settings.setRefreshWireGuardPriKeyBeforeConnecting(m_refreshKeyCheckBox->isChecked());
    settings.setServerSitesWithDedicatedIp(getServerSitesInList());
    m_stage->apply(settings);
}

QListWidgetItem* DedicatedIpSettingsController::newItem(const HalvorenServerSite& site)
{
    auto* item = new QListWidgetItem(QIcon(QPixmap(CountryCode::findByIsoCode(site.getCountryCode())->getFlag())),
                                     site.getDedicatedIpDisplayInfo());
    item->setData(Qt::UserRole, QVariant::fromValue(site));
    return item;
}

void DedicatedIpSettingsController::setServerSitesInList(QList<HalvorenServerSite> sites)
{
    m_list->clear();
    for (const HalvorenServerSite& site : sites) {
        if (site.hasDedicatedIp()) {
            m_list->addItem(newItem(site));
        }
    }
    m_list->sortItems(Qt::AscendingOrder);
}

QList<HalvorenServerSite> DedicatedIpSettingsController::getServerSitesInList()
{
    QList<HalvorenServerSite> sites;
    for (int row = 0; row < m_list->count(); ++row) {
        sites.append(m_list->item(row)->data(Qt::UserRole).value<HalvorenServerSite>());
    }
    return sites;
}

void DedicatedIpSettingsController::onServerSitesStackedWidgetSelected()
{
    m_add->setFocus(Qt::OtherFocusReason);
}

bool DedicatedIpSettingsController::onServerSitesDedicatedIpAddClicked(QWidget* parent, QList<QString> alreadyUsedIps,
                                                                       BackendSettings& settings)
{
    ServerSiteEntryDialog dialog(parent);
    dialog.setAlreadyUsedIps(alreadyUsedIps);
    return execServerSiteEntryDialog(dialog, settings);
}

bool DedicatedIpSettingsController::onServerSitesDedicatedIpModifyClicked(QWidget* parent,
                                                                          QList<QString> alreadyUsedIps,
                                                                          BackendSettings& settings)
{
    ServerSiteEntryDialog dialog(parent);
    dialog.setAlreadyUsedIps(alreadyUsedIps);
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        qDebug() << "Error: Modify button clicked but selection list is empty";
        return false;
    }
    const HalvorenServerSite site = selected.first()->data(Qt::UserRole).value<HalvorenServerSite>();
    dialog.setSiteToModify(site, settings);
    if (m_stage->isStaged()) {
        // The store does not know yet of a default chosen in this dialog.
        dialog.setSetAsDefault(m_stage->effectiveDefault(settings) == site.getId());
    }
    return execServerSiteEntryDialog(dialog, settings);
}

bool DedicatedIpSettingsController::execServerSiteEntryDialog(ServerSiteEntryDialog& dialog, BackendSettings&)
{
    if (dialog.exec() != 1) {
        return false;
    }
    const HalvorenServerSite entry = dialog.getNewDedicatedIpEntry();
    QListWidgetItem* replaced = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).value<HalvorenServerSite>().dedicatedIp() == entry.dedicatedIp()) {
            replaced = m_list->item(row);
            break;
        }
    }
    QListWidgetItem* item = newItem(entry);
    m_list->addItem(item);
    if (replaced) {
        delete replaced;
        m_list->setCurrentItem(item);
    }
    m_list->sortItems(Qt::AscendingOrder);
    const bool setAsDefault = dialog.setAsDefault();
    if (setAsDefault) {
        m_stage->stageDefault(entry.getId());
    }
    return setAsDefault;
}

void DedicatedIpSettingsController::onServerSitesDedicatedIpRemoveClicked(GuiSettings& settings, QWidget* parent)
{
    m_stage->removeSelected(*m_list, settings, parent, [](const QListWidgetItem& item) {
        return item.data(Qt::UserRole).value<HalvorenServerSite>().getId();
    });
}

void DedicatedIpSettingsController::onServerSitesDedicatedIpListItemSelectionChanged()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() == 1) {
        m_remove->setEnabled(true);
        m_modify->setEnabled(!selected.first()->data(Qt::UserRole).value<HalvorenServerSite>().isServerManagedServer());
    } else if (selected.size() > 1) {
        m_modify->setEnabled(false);
        m_remove->setEnabled(true);
    } else {
        m_modify->setEnabled(false);
        m_remove->setEnabled(false);
    }
}
