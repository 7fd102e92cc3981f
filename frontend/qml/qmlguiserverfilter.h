/*
 * Wraps a copy of a filter so that the filter box can show its name and the list model can take
 * the filter back from the selected entry.
 */
#pragma once

#include "frontend/controllers/guiserverfilter.h"

#include <QObject>
#include <QString>

// One entry of the server list's filter box.
class QmlGuiServerFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString displayName READ getDisplayName NOTIFY displayNameChanged)

public:
    explicit QmlGuiServerFilter(const GuiServerFilter& filter);

    QString getDisplayName() const { return m_filter.getDisplayName(); }
    GuiServerFilter getServerFilter() const { return m_filter; }

signals:
    void displayNameChanged();

private:
    GuiServerFilter m_filter;
};
