#include "FakeUsblTracking.h"

FakeUsblTracking::FakeUsblTracking(QWidget* parent)
    : AbstractService(parent)
{
    name = "USBL Tracking";
    subService = true;
}

AbstractService* FakeUsblTracking::createInstance()
{
    return new FakeUsblTracking;
}

void FakeUsblTracking::usblAvailableSlot(int, int, double, double, double)
{
    ++fixes;
}
