#include "listwidthkeeper.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

void ListWidthKeeper::keep(QListWidget* list)
{
    new ListWidthKeeper(list);
}

ListWidthKeeper::ListWidthKeeper(QListWidget* list)
    : QObject(list)
    , m_list(list)
{
    // Queued: the list's model empties itself while the list is being
    // destroyed, when the list can no longer be measured.
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListWidthKeeper::fit, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListWidthKeeper::fit, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListWidthKeeper::fit, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::modelReset, this, &ListWidthKeeper::fit, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListWidthKeeper::fit, Qt::QueuedConnection);
    list->installEventFilter(this);
    fit();
}

bool ListWidthKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // Style sheets reach the list when it is polished; they may change its
    // font and frame.
    if (watched == m_list
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::Polish || event->type() == QEvent::Show)) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void ListWidthKeeper::fit()
{
    const int entries = m_list->count() > 0 ? m_list->sizeHintForColumn(0) : 0;
    int wanted = entries + 2 * m_list->frameWidth()
        + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list->verticalScrollBar());
    if (const QScreen* screen = m_list->screen())
        wanted = qMin(wanted, screen->availableGeometry().width() / 2);
    if (m_list->minimumWidth() != wanted)
        m_list->setMinimumWidth(wanted);
}
