/*
 * Hosts a sub-service: the service goes into the layout, and its status and error signals reach
 * the status line.
 */
#include "SubServiceWidget.h"
#include "AbstractConnection.h"
#include "AbstractService.h"
#include "Modem.h"
#include "ShellLog.h"
#include "ui_SubServiceWidget.h"

SubServiceWidget::SubServiceWidget()
    : ui(new Ui::SubServiceWidget)
{
    ui->setupUi(this);
    setStatusLine(ui->statusBarLabel);
}

SubServiceWidget::~SubServiceWidget()
{
    qCDebug(lcShell) << "SubServiceWidget desctructor";
    // The service dies after us, as our child, and may still report on its way.
    if (m_service)
        m_service->disconnect(this);
}

void SubServiceWidget::setService(AbstractService* sub)
{
    // A null service leaves the widget empty and unconnected.
    if (!sub)
        return;
    m_service = sub;
    AbstractService* parent = sub->parentService();
    // The address label is set only when the sub-service has a parent service that has a modem.
    if (parent && parent->modem)
        ui->addressLabel->setText(parent->modem->connection()->displayAddress());
    ui->verticalLayout->addWidget(sub);
    setWindowTitle(sub->name);
    connect(sub, &AbstractService::sizeChanged, this, &SubServiceWidget::changeSize);
    connect(sub, &AbstractService::status, this, &SubServiceWidget::setStatusBar);
    connect(sub, &AbstractService::error, this, &SubServiceWidget::displayError);
}

// Empty: size changes of the sub-service have no effect here.
void SubServiceWidget::changeSize()
{
}
