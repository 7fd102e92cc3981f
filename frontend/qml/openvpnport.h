#pragma once

#include "model/comboboxconfigcipher.h"

#include <QObject>
#include <QString>

// One entry of the connect screen's OpenVPN port box: the text shown (the
// entry's display port, by which the screen finds the entry to show) and
// the group of offers behind it.
class OpenVpnPort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ getText NOTIFY changed)

public:
    OpenVpnPort(QString text, ComboBoxConfigCipher port);

    QString getText() const { return m_text; }
    ComboBoxConfigCipher getPort() const { return m_port; }

signals:
    // Never emitted: the entry does not change; QML bindings need a signal.
    void changed();

private:
    QString m_text;
    ComboBoxConfigCipher m_port;
};
