#pragma once

#include "qmlguiloginfieldsmodel.h"

// What the login screens (both themes) bind to: the credentials the back
// end asks for before a VPN connection. Its controller fills it when a
// request arrives; the screens write the fields and press Login or Abort,
// which leave as the signals login and abort.
class QmlGuiLoginModel : public QmlGuiLoginFieldsModel
{
    Q_OBJECT
    Q_PROPERTY(bool rememberCredentials READ isRememberCredentials WRITE setRememberCredentials NOTIFY
                   rememberCredentialsChanged)

public:
    QmlGuiLoginModel(const QString& accountPageUrl, QObject* parent = nullptr);
    ~QmlGuiLoginModel() override;

    void setRememberCredentials(bool remember) override;
    bool isRememberCredentials() override;

    Q_INVOKABLE void emitAbort();

signals:
    void rememberCredentialsChanged();
    void abort();

private:
    bool m_rememberCredentials = false;
};
