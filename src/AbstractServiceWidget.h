#ifndef ABSTRACTSERVICEWIDGET_H
#define ABSTRACTSERVICEWIDGET_H

#include <QWidget>

class AbstractService;
class QLabel;

// Base of the wrappers that show a service inside a sub-window.
class AbstractServiceWidget : public QWidget
{
    Q_OBJECT

public:
    AbstractServiceWidget();

    AbstractService* service() const;

public slots:
    virtual void setService(AbstractService* service) = 0;
    virtual QString title();
    virtual void appendModemNumber(const QString& number);
    virtual void resetService();
    // The status line under the service: its messages and errors.
    virtual void setStatusBar(const QString& text);
    virtual void clearStatusBar();
    void displayError(const QString& text);

signals:
    void windowTitleChanged();

protected:
    // The label of the derived widget's form that is the status line.
    void setStatusLine(QLabel* label);
    void showStatusLine(const QString& text);

    AbstractService* m_service;

private:
    QLabel* statusLine;
};

#endif
