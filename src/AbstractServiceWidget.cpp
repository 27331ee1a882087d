#include "AbstractServiceWidget.h"
#include "AbstractService.h"
#include "ShellLog.h"


AbstractServiceWidget::AbstractServiceWidget()
    : QWidget(nullptr)
    , m_service(nullptr)
{
}

AbstractService* AbstractServiceWidget::service() const
{
    return m_service;
}

QString AbstractServiceWidget::title()
{
    return windowTitle();
}

void AbstractServiceWidget::appendModemNumber(const QString& number)
{
    const QString suffix = " (Modem #" + number + ")";
    QString text = windowTitle();
    if (!text.contains(suffix))
        text += suffix;
    setWindowTitle(text);
    qCDebug(lcShell) << "Window title: " << text;
    emit windowTitleChanged();
}

void AbstractServiceWidget::resetService()
{
    if (m_service)
        m_service->reset();
}
