/*
 * Passes a link from QML to ServiceLink::open and returns its result. The registered create
 * function lets the engine build the object when QML first needs it.
 */
#include "qmlservicelink.h"

#include "frontend/widgets/servicelink.h"

#include <QQmlEngine>
#include <QUrl>

QmlServiceLink::QmlServiceLink(QObject* parent)
    : QObject(parent)
{
}

bool QmlServiceLink::open(const QString& url)
{
    return ServiceLink::open(QUrl(url));
}

void QmlServiceLink::registerType()
{
    qmlRegisterSingletonType<QmlServiceLink>("VekCustom", 1, 0, "ServiceLink", &QmlServiceLink::create);
}

QObject* QmlServiceLink::create(QQmlEngine*, QJSEngine*)
{
    // The engine owns the singleton.
    return new QmlServiceLink();
}
