#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class HalvorenServerSite;
class Settings;

namespace Ui {
class ServerSiteEntryWidget;
}

// The fields of one dedicated-IP entry: country, name, address, the tunnel
// types the server offers and their ports. Every change is checked and the
// verdict leaves through areInputsValid.
class ServerSiteEntryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ServerSiteEntryWidget(QWidget* parent = nullptr);
    ~ServerSiteEntryWidget() override;

    // Appends to the addresses that a new entry may not use.
    void setAlreadyUsedIps(QList<QString> ips);
    // Fills the fields from an existing entry, whose address then stays fixed
    // and no longer counts as used.
    void setSiteToModify(const HalvorenServerSite& site, Settings& settings);
    HalvorenServerSite getNewDedicatedIpEntry();
    bool setAsDefault();
    // Ticks "Set as default" (the page knows of a default not yet saved).
    void setSetAsDefault(bool ticked);

    bool isDedicatedIpWireGuardSupport();
    bool isDedicatedIpOpenConnectSupport();
    bool isDedicatedIpOpenVpnSupport();

    void checkInputsValid();
    void showOrHideProtocolField();

signals:
    void areInputsValid(bool validInputs);

private slots:
    void on_serverSitesDedicatedIpAddress_textChanged(QString text);
    void on_serverSitesOpenVpnSupported_toggled(bool checked);
    void on_serverSitesDedicatedOpenConnectPortNumber_textChanged(QString text);
    void on_serverSitesOpenConnectSupported_toggled(bool checked);
    void on_serverSitesDedicatedWireGuardPortNumber_textChanged(QString text);
    void on_serverSitesWireGuardSupported_toggled(bool checked);

private:
    Ui::ServerSiteEntryWidget* ui;
    QStringList m_alreadyUsedIps;
};
