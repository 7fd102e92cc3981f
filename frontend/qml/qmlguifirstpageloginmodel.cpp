/*
 * Fixes what the shared login fields model leaves open for the first page: the text "Cancel",
 * credentials that count as remembered, and the cancel signal.
 */
#include "qmlguifirstpageloginmodel.h"

QmlGuiFirstPageLoginModel::QmlGuiFirstPageLoginModel(const QString& accountPageUrl, QObject* parent)
    : QmlGuiLoginFieldsModel(accountPageUrl, QStringLiteral("Cancel"), parent)
{
}

QmlGuiFirstPageLoginModel::~QmlGuiFirstPageLoginModel() = default;

void QmlGuiFirstPageLoginModel::setRememberCredentials(bool)
{
}

bool QmlGuiFirstPageLoginModel::isRememberCredentials()
{
    return true;
}

void QmlGuiFirstPageLoginModel::emitAbort()
{
    emit cancel();
}
