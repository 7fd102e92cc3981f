/*
 * Stores the texts, colour and tool tip state of one loading line and tells QML about changes,
 * except when only the tool tip's visibility is switched.
 */
#include "qmlguiloadingmessage.h"

const QString QmlGuiLoadingMessage::GRAY = QStringLiteral("#6e7275");
const QString QmlGuiLoadingMessage::RED = QStringLiteral("#ff0000");
const QString QmlGuiLoadingMessage::YELLOW = QStringLiteral("#ffa500");
const QString QmlGuiLoadingMessage::GREEN = QStringLiteral("#008000");

QmlGuiLoadingMessage::QmlGuiLoadingMessage(const QString& label, const QString& icon)
    : m_label(label)
    , m_icon(icon)
    , m_iconColor(GRAY)
{
}

void QmlGuiLoadingMessage::setLabel(QString label)
{
    m_label = label;
    emit labelChanged();
}

void QmlGuiLoadingMessage::setIcon(QString icon)
{
    m_icon = icon;
    emit iconChanged();
}

void QmlGuiLoadingMessage::setIconColor(QString color)
{
    m_iconColor = color;
    emit iconColorChanged();
}

void QmlGuiLoadingMessage::setToolTip(QString toolTip)
{
    m_toolTip = toolTip;
    // Both members are set before the first signal, so a handler of toolTipChanged that also reads
    // showToolTip already sees true.
    m_showToolTip = true;
    emit toolTipChanged();
    emit showToolTipChanged();
}

void QmlGuiLoadingMessage::setShowToolTip(bool show)
{
    m_showToolTip = show;
}
