#pragma once

#include <QObject>
#include <QString>

class GuiServerSitesOrder;

// One entry of the server list's sort box. The order is a static instance
// and is not owned.
class QmlGuiSorting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayName READ getDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY isValidChanged)

public:
    explicit QmlGuiSorting(const GuiServerSitesOrder* order);

    QString getDisplayName() const;
    bool isValid() const;
    const GuiServerSitesOrder* getOrder() const { return m_order; }

signals:
    void displayNameChanged();
    void isValidChanged();

private:
    const GuiServerSitesOrder* m_order;
};
