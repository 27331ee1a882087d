/*
 * Holds the shown service, the sub-window title and an optional status label for derived widgets.
 * Status text reaches the screen only after a derived widget has passed its label to
 * setStatusLine(); before that it is dropped.
 */
#include "AbstractServiceWidget.h"
#include "AbstractService.h"
#include "ShellLog.h"

#include <QLabel>

AbstractServiceWidget::AbstractServiceWidget()
    : QWidget(nullptr)
    , m_service(nullptr)
    , statusLine(nullptr)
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
    // The suffix is added at most once: the same number again leaves the title as it is, and a
    // different number adds a second suffix. windowTitleChanged() is emitted either way.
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

void AbstractServiceWidget::setStatusBar(const QString& text)
{
    showStatusLine(text);
}

void AbstractServiceWidget::clearStatusBar()
{
    showStatusLine(QString());
}

void AbstractServiceWidget::displayError(const QString& text)
{
    // An empty error text is shown as "Unknown error", so an error never blanks the status line.
    setStatusBar(text.isEmpty() ? QString("Unknown error") : text);
}

void AbstractServiceWidget::setStatusLine(QLabel* label)
{
    statusLine = label;
}

void AbstractServiceWidget::showStatusLine(const QString& text)
{
    if (statusLine)
        statusLine->setText(text);
}
