/*
 * Keeps the model for the strategies derived from it and switches off the four OpenVPN displays in
 * one call.
 */
#include "abstractsetupconnectwidget.h"

#include "frontend/qml/qmlguiconnectmodel.h"

AbstractSetupConnectWidget::AbstractSetupConnectWidget(QmlGuiConnectModel* model)
    : m_model(model)
{
}

void AbstractSetupConnectWidget::hideOpenVpnIcons()
{
    m_model->hideStealthIcon();
    m_model->hideStealthLabel();
    m_model->setObsTCPInfoVisibility(false);
    m_model->setSSLInfoVisibility(false);
}
