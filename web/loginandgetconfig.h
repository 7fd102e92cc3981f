#pragma once

#include <QObject>
#include <QString>

class HalvorenAPIClient;

// The back end's login step. Every check passes at once: the credentials
// are judged by the VPN server when the tunnel starts.
class LoginAndGetConfig : public QObject
{
    Q_OBJECT

public:
    explicit LoginAndGetConfig(HalvorenAPIClient& client);

    // Emits configurationReceived() before it returns.
    void check(const QString& username, const QString& password);

signals:
    void authFailed(const QString& message);
    void configurationReceived();
    void newConfigurationDownloaded();
    void configurationNotDownloaded(const QString& message);

private:
    HalvorenAPIClient& m_client;
};
