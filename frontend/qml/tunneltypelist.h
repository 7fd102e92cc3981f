#pragma once

#include <QObject>
#include <QString>

class TunnelType;

// One entry of the connect screen's tunnel-type box: the tunnel type's name
// and the tunnel type (a static instance, never freed here).
class TunnelTypeList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ getText NOTIFY changed)
    Q_PROPERTY(bool isOpenConnect READ checkOpenConnect NOTIFY isOpenConnectChanged)

public:
    TunnelTypeList(QString text, TunnelType* tunnel);

    QString getText() const { return m_text; }
    TunnelType* getTunnel() const { return m_tunnel; }
    bool checkOpenConnect() const;
    // Called by the model once the user has picked a tunnel type.
    void tunnelChanged();

signals:
    // Never emitted: the entry does not change; QML bindings need a signal.
    void changed();
    void isOpenConnectChanged();

private:
    QString m_text;
    TunnelType* m_tunnel;
};
