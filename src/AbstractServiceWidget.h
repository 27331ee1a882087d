#ifndef ABSTRACTSERVICEWIDGET_H
#define ABSTRACTSERVICEWIDGET_H

#include <QWidget>

class AbstractService;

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

signals:
    void windowTitleChanged();

protected:
    AbstractService* m_service;
};

#endif
