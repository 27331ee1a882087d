#ifndef FAKEUSBLTRACKING_H
#define FAKEUSBLTRACKING_H

#include "AbstractService.h"
#include "ServiceInterface.h"
#include "UsblTrackingInterface.h"

// Poses as the USBL tracking sub-service and counts the fixes it is fed.
class FakeUsblTracking : public AbstractService, public ServiceInterface, public UsblTrackingInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceInterface_iid FILE "fakeusbltracking.json")
    Q_INTERFACES(ServiceInterface UsblTrackingInterface)

public:
    explicit FakeUsblTracking(QWidget* parent = nullptr);

    AbstractService* createInstance() override;

    int fixes = 0;

public slots:
    void usblAvailableSlot(int counter, int time, double x, double y, double z) override;
};

#endif
