/*
 * Keeps the user's own WireGuard configurations in a list widget that serves as the working copy
 * between loading and saving the settings. A list item carries its whole configuration as item
 * data, and saving collects the configurations from the items again. Adding goes through a modal
 * dialog and a duplicate check; a wish to make the new entry the default server is only staged
 * until the save. setup has to run before the other methods that touch the widgets.
 */
#include "personalremotevpnsettingscontroller.h"

#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "frontend/controllers/defaultserverstage.h"
#include "frontend/widgets/personalremotevpnentrydialog.h"
#include "model/countrycode.h"
#include "model/guisettings.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

// The host macro has to expand to a plain string literal, because it is joined with its neighbours
// at compile time.
const QString PersonalRemoteVpnSettingsController::SHOP_URL =
    QStringLiteral("https://" HALVOREN_PARTNER_SHOP_HOST "/members/index.php/store/remote-vpn");

// A stage exists from the start, so m_stage can be used without a null check.
PersonalRemoteVpnSettingsController::PersonalRemoteVpnSettingsController()
    : m_stage(std::make_shared<DefaultServerStage>())
{
}

void PersonalRemoteVpnSettingsController::setup(QListWidget* list, QPushButton* remove, QLabel* link)
{
    m_list = list;
    m_remove = remove;
    m_link = link;
    m_link->setTextFormat(Qt::RichText);
    m_link->setText(QObject::tr("Enter your Personal Remote VPN configuration here.") + QStringLiteral("<br>")
                    + QStringLiteral("<p><a href=\"%1\"><span style=\" text-decoration: underline; "
                                     "color:#ffffff;\">%2</span></a></p>")
                          .arg(SHOP_URL, QObject::tr("Read more and buy here")));
}

// Lets the owner put in a stage of its own, for example one shared with another page. Null is
// ignored, which keeps m_stage usable.
void PersonalRemoteVpnSettingsController::setDefaultServerStage(std::shared_ptr<DefaultServerStage> stage)
{
    if (stage) {
        m_stage = std::move(stage);
    }
}

void PersonalRemoteVpnSettingsController::loadSettings(BackendSettings& settings)
{
    m_stage->drop();
    setWireguardConfigInList(settings.serverSitesWithWireGuardConfigFile());
}

void PersonalRemoteVpnSettingsController::saveSettings(BackendSettings& settings)
{
    settings.setServerSitesWithWireGuardConfigFile(getWireguardConfigInList());
    m_stage->apply(settings);
}

// The caller has to put the item into a list, which then owns it. Flag and text are for display
// only; the configuration under Qt::UserRole is what getWireguardConfigInList reads back.
QListWidgetItem* PersonalRemoteVpnSettingsController::newItem(const WireGuardConfig& config)
{
    const HalvorenServerSite site = HalvorenServerSite::createFromWireguardConfig(config);
    auto* item = new QListWidgetItem(QIcon(QPixmap(CountryCode::findByIsoCode(config.countryCode)->getFlag())),
                                     site.getDedicatedIpDisplayInfo());
    item->setData(Qt::UserRole, QVariant::fromValue(config));
    return item;
}

void PersonalRemoteVpnSettingsController::setWireguardConfigInList(QList<WireGuardConfig> configs)
{
    m_list->clear();
    for (const WireGuardConfig& config : configs) {
        // Same rule as in the add dialog: without a dedicated IP there is no text to show.
        if (HalvorenServerSite::createFromWireguardConfig(config).hasDedicatedIp()) {
            m_list->addItem(newItem(config));
        }
    }
    m_list->sortItems(Qt::AscendingOrder);
}

// Follows the row order, so a save stores the configurations as displayed and not in the order
// they were loaded.
QList<WireGuardConfig> PersonalRemoteVpnSettingsController::getWireguardConfigInList()
{
    QList<WireGuardConfig> configs;
    for (int row = 0; row < m_list->count(); ++row) {
        configs.append(m_list->item(row)->data(Qt::UserRole).value<WireGuardConfig>());
    }
    return configs;
}

bool PersonalRemoteVpnSettingsController::onServerSitesPersonalRemoteVpnAddClicked(QWidget* parent,
                                                                                   QList<QString> alreadyUsedIps,
                                                                                   BackendSettings& settings)
{
    PersonalRemoteVpnEntryDialog dialog(parent);
    dialog.setAlreadyUsedIps(alreadyUsedIps);
    return execPersonalRemoteVpnEntryDialog(dialog, settings);
}

bool PersonalRemoteVpnSettingsController::execPersonalRemoteVpnEntryDialog(PersonalRemoteVpnEntryDialog& dialog,
                                                                           BackendSettings&)
{
    // 1 is QDialog::Accepted; any other result leaves the list and the stage untouched.
    if (dialog.exec() != 1) {
        return false;
    }
    const WireGuardConfig config = dialog.getNewWireGuardCustomEntry();
    const HalvorenServerSite site = HalvorenServerSite::createFromWireguardConfig(config);
    if (!site.hasDedicatedIp()) {
        // Nothing to list, nor to make the default server.
        return false;
    }
    // Two entries count as the same when their display texts match. If row 2 already shows the
    // text, row 2 becomes current, nothing is added, and the wish for a new default is dropped
    // with it.
    const QString text = site.getDedicatedIpDisplayInfo();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->text() == text) {
            m_list->setCurrentItem(m_list->item(row));
            return false;
        }
    }
    m_list->addItem(newItem(config));
    if (dialog.setAsDefault()) {
        m_stage->stageDefault(site.getId());
        return true;
    }
    return false;
}

void PersonalRemoteVpnSettingsController::onServerSitesPersonalRemoteVpnRemoveClicked(GuiSettings& settings,
                                                                                      QWidget* parent)
{
    // Items hold configurations while the stage names servers by id, so the callback derives the
    // id the same way as when adding.
    m_stage->removeSelected(*m_list, settings, parent, [](const QListWidgetItem& item) {
        return HalvorenServerSite::createFromWireguardConfig(item.data(Qt::UserRole).value<WireGuardConfig>()).getId();
    });
}

void PersonalRemoteVpnSettingsController::onServerSitesPersonalRemoteVpnListItemSelectionChanged()
{
    m_remove->setEnabled(!m_list->selectedItems().isEmpty());
}
