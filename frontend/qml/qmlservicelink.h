#pragma once

#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

// Lets the QML screens open links of the service's texts (sign-up, update,
// due date, announcements, the public-IP page) through ServiceLink, which
// opens https addresses only. Registered as the singleton "ServiceLink" of
// the module "VekCustom" 1.0: `ServiceLink.open(link)`.
class QmlServiceLink : public QObject
{
    Q_OBJECT

public:
    explicit QmlServiceLink(QObject* parent = nullptr);

    // True when the address was handed to the browser.
    Q_INVOKABLE bool open(const QString& url);

    // Registers the singleton; the screens that open links need it.
    static void registerType();

private:
    static QObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);
};
