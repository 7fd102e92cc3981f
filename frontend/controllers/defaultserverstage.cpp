#include "defaultserverstage.h"

#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "model/settings.h"

#include <QListWidget>
#include <QMessageBox>

void DefaultServerStage::stageDefault(const QString& serverSiteId)
{
    m_kind = Kind::Set;
    m_serverSiteId = serverSiteId;
}

void DefaultServerStage::stageRemoval()
{
    m_kind = Kind::Remove;
    m_serverSiteId.clear();
}

void DefaultServerStage::drop()
{
    m_kind = Kind::None;
    m_serverSiteId.clear();
}

QString DefaultServerStage::effectiveDefault(const Settings& settings) const
{
    switch (m_kind) {
    case Kind::Set:
        return m_serverSiteId;
    case Kind::Remove:
        return QString();
    case Kind::None:
        break;
    }
    return settings.defaultServerSite();
}

void DefaultServerStage::apply(Settings& settings)
{
    switch (m_kind) {
    case Kind::Set:
        settings.setDefaultServerSiteConnectionParameters(m_serverSiteId);
        break;
    case Kind::Remove:
        settings.removeDefaultServerSite();
        break;
    case Kind::None:
        break;
    }
    drop();
}

void DefaultServerStage::removeSelected(QListWidget& list, const Settings& settings, QWidget* parent,
                                        const std::function<QString(const QListWidgetItem&)>& serverSiteIdOf)
{
    const QString defaultId = effectiveDefault(settings);
    const QList<QListWidgetItem*> selected = list.selectedItems();
    for (QListWidgetItem* item : selected) {
        if (serverSiteIdOf(*item) == defaultId) {
            NullEventMessageCloser closer;
            const int answer = MessageBoxFactory::getInstance()->execMessageBox(
                parent, QObject::tr("You are removing your default server!"),
                QMessageBox::Ok | QMessageBox::Cancel, 3, QObject::tr("Are you sure?"), QObject::tr("Warning"),
                QMessageBox::Cancel, 0, &closer);
            if (answer != QMessageBox::Ok) {
                return;
            }
            stageRemoval();
        }
        delete item;
    }
}
