/*
 * Presents a sort order as a box entry, passing name and validity through from the order.
 */
#include "qmlguisorting.h"

#include "frontend/controllers/guiserversitesorder.h"

QmlGuiSorting::QmlGuiSorting(const GuiServerSitesOrder* order)
    : m_order(order)
{
}

QString QmlGuiSorting::getDisplayName() const
{
    return m_order->getDisplayName();
}

bool QmlGuiSorting::isValid() const
{
    return m_order->isValid();
}
