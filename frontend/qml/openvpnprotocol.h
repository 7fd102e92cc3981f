#pragma once

#include <QObject>
#include <QString>

class ConnectVia;

// One entry of the connect screen's protocol box: the text shown and
// an OpenVPN way to connect behind it. The model owns the entry; the way to connect is
// one of the static instances and is never freed here.
class OpenVpnProtocol : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ getText NOTIFY changed)

public:
    OpenVpnProtocol(QString text, ConnectVia* protocol);

    QString getText() const { return m_text; }
    ConnectVia* getProtocol() const { return m_protocol; }

signals:
    // Never emitted: the entry does not change; QML bindings need a signal.
    void changed();

private:
    QString m_text;
    ConnectVia* m_protocol;
};
