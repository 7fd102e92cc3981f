#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class HalvorenServerSite;
class Settings;

namespace Ui {
class ServerSiteEntryDialog;
}

// The modal dialog that adds or changes one dedicated-IP entry; Ok is
// enabled only while the entry widget finds the inputs valid.
class ServerSiteEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ServerSiteEntryDialog(QWidget* parent = nullptr);
    ~ServerSiteEntryDialog() override;

    void setAlreadyUsedIps(QList<QString> ips);
    void setSiteToModify(const HalvorenServerSite& site, Settings& settings);
    HalvorenServerSite getNewDedicatedIpEntry();
    bool setAsDefault();
    void setSetAsDefault(bool ticked);

private slots:
    void onInputsChecked(bool validInputs);
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    Ui::ServerSiteEntryDialog* ui;
};
