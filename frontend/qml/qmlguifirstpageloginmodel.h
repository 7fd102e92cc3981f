#pragma once

#include "qmlguiloginfieldsmodel.h"

// What the first-page login screens (both themes) bind to: the account
// login the back end needs to download the configuration. Without the
// remember check box: a login made here is always remembered. Cancel
// (after the screen's confirmation) leaves as the signal cancel.
class QmlGuiFirstPageLoginModel : public QmlGuiLoginFieldsModel
{
    Q_OBJECT

public:
    QmlGuiFirstPageLoginModel(const QString& accountPageUrl, QObject* parent = nullptr);
    ~QmlGuiFirstPageLoginModel() override;

    // There is no check box: does nothing.
    void setRememberCredentials(bool remember) override;
    // Always true.
    bool isRememberCredentials() override;

    Q_INVOKABLE void emitAbort();

signals:
    void cancel();
};
