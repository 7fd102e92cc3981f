#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class WireGuardConfig;

namespace Ui {
class PersonalRemoteVpnEntryWidget;
}

// The fields of one personal remote VPN: country, name and the user's
// WireGuard configuration file, which is checked whenever its path changes.
class PersonalRemoteVpnEntryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PersonalRemoteVpnEntryWidget(QWidget* parent = nullptr);
    ~PersonalRemoteVpnEntryWidget() override;

    // Kept, though no check reads it: a file's endpoint may be a host name.
    void setAlreadyUsedIps(QList<QString> ips);
    void checkInputsValid();
    // The file read now; an empty configuration when it no longer parses.
    WireGuardConfig getNewWireGuardCustomEntry();
    bool setAsDefault();

signals:
    void areInputsValid(bool validInputs);

private slots:
    void on_serverSitesPersonalRemoteVpnConfigFileSelect_clicked();
    void on_serverSitesPersonalRemoteVpnConfigFilePath_textChanged(QString text);

private:
    Ui::PersonalRemoteVpnEntryWidget* ui;
    QStringList m_alreadyUsedIps;
};
