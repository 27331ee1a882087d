#ifndef SUBSERVICEWIDGET_H
#define SUBSERVICEWIDGET_H

#include "AbstractServiceWidget.h"
#include <memory>

namespace Ui {
class SubServiceWidget;
}

// Wraps a sub-service (channel or USBL tracking), which is fed by its main
// service's modem and has no link of its own to show.
class SubServiceWidget : public AbstractServiceWidget
{
    Q_OBJECT

public:
    SubServiceWidget();
    ~SubServiceWidget() override;

    void setService(AbstractService* service) override;

public slots:
    void changeSize();

private:
    std::unique_ptr<Ui::SubServiceWidget> ui;
};

#endif
