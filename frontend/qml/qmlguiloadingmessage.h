#pragma once

#include <QObject>
#include <QString>

// One line of the loading screen: a step of the connection attempt with an
// icon for its outcome. Created without a parent; the loading model owns it.
class QmlGuiLoadingMessage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    // HTML entity of a glyph of the font "FontAwesome".
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString iconColor READ iconColor WRITE setIconColor NOTIFY iconColorChanged)
    Q_PROPERTY(QString toolTip READ getToolTip WRITE setToolTip NOTIFY toolTipChanged)
    Q_PROPERTY(bool showToolTip READ isShowToolTip WRITE setShowToolTip NOTIFY showToolTipChanged)

public:
    QmlGuiLoadingMessage(const QString& label, const QString& icon);

    QString label() const { return m_label; }
    QString icon() const { return m_icon; }
    QString iconColor() const { return m_iconColor; }
    QString getToolTip() const { return m_toolTip; }
    bool isShowToolTip() const { return m_showToolTip; }

    void setLabel(QString label);
    void setIcon(QString icon);
    void setIconColor(QString color);
    // Also shows the tool tip.
    void setToolTip(QString toolTip);
    // Emits nothing: the screen rebuilds its lines on the model's list signal.
    void setShowToolTip(bool show);

    static const QString GRAY;
    static const QString RED;
    static const QString YELLOW;
    static const QString GREEN;

signals:
    void labelChanged();
    void iconChanged();
    void iconColorChanged();
    void toolTipChanged();
    void showToolTipChanged();

private:
    QString m_label;
    QString m_icon;
    QString m_iconColor;
    QString m_toolTip;
    bool m_showToolTip = false;
};
