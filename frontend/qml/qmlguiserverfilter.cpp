#include "qmlguiserverfilter.h"

QmlGuiServerFilter::QmlGuiServerFilter(const GuiServerFilter& filter)
    : m_filter(filter)
{
}
