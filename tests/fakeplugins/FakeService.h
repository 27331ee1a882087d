#ifndef FAKESERVICE_H
#define FAKESERVICE_H

#include "AbstractService.h"
#include "ServiceInterface.h"

class QLabel;

// A main service that shows what reached it, for the tests of the shell.
class FakeService : public AbstractService, public ServiceInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "fakeservice.json")
    Q_INTERFACES(ServiceInterface)

public:
    explicit FakeService(QWidget* parent = nullptr);

    AbstractService* createInstance() override;
    void reset() override;

    int resets = 0;

public slots:
    void switchedToDataModeSlot() override;

private:
    QLabel* label;
};

#endif
