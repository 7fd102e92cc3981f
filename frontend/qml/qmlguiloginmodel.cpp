/*
 * Adds the remember choice and the Abort signal to the shared login fields; the inherited
 * emitLogin without arguments reads the choice through the virtual isRememberCredentials.
 */
#include "qmlguiloginmodel.h"

QmlGuiLoginModel::QmlGuiLoginModel(const QString& accountPageUrl, QObject* parent)
    : QmlGuiLoginFieldsModel(accountPageUrl, QStringLiteral("Abort"), parent)
{
}

QmlGuiLoginModel::~QmlGuiLoginModel() = default;

void QmlGuiLoginModel::setRememberCredentials(bool remember)
{
    m_rememberCredentials = remember;
    emit rememberCredentialsChanged();
}

bool QmlGuiLoginModel::isRememberCredentials()
{
    return m_rememberCredentials;
}

void QmlGuiLoginModel::emitAbort()
{
    emit abort();
}
