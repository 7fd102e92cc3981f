/*
 * Prepares the settings widget that does the actual work and passes its answers on to the caller.
 * The dialog keeps plain pointers to the OS abstraction and the back end and deletes neither, so
 * both must outlive it.
 */
#include "settingsdialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "frontend/widgets/settingswidget.h"
#include "model/guisettings.h"
#include "ui_settingsdialog.h"

SettingsDialog::SettingsDialog(QWidget* parent, OsAbstraction& os, VpnBackend& backend,
                               bool globalRouteAlreadyActive, bool autoLoginAvailable)
    : QDialog(parent)
    , ui(new Ui::SettingsDialog)
    , m_os(&os)
    , m_backend(&backend)
{
    ui->setupUi(this);
    // Picks one of two complete style sheets: the classic theme has its own, and any other theme
    // value gets the modern one.
    setStyleSheet(DialogStyleSheet::read(GuiSettings().showTheme() == GuiSettings::CLASSIC_THEME
                                             ? QStringLiteral(":/resources/SettingsDialog.qss")
                                             : QStringLiteral(":/resources/ModernSettingsDialog.qss")));
    ui->settingsWidget->setOsAbstraction(m_os);
    ui->settingsWidget->setVpnBackend(m_backend);
    ui->settingsWidget->setGlobalRouteAlreadyActive(globalRouteAlreadyActive);
    ui->settingsWidget->setDialogButtonBox(this);
    // Runs after the setters above, so the widget has its collaborators and the route flag by
    // then.
    ui->settingsWidget->init();
    if (!autoLoginAvailable) {
        ui->settingsWidget->disableAutoLogin();
    }
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

bool SettingsDialog::isDefaultServerChanged() const
{
    return ui->settingsWidget->isDefaultServerChanged();
}

bool SettingsDialog::updateGui() const
{
    return ui->settingsWidget->shouldUpdateGui();
}

SettingsWidget* SettingsDialog::settingsWidget() const
{
    return ui->settingsWidget;
}
