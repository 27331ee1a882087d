/*
 * A USBL tracking sub-service stub that only counts the fixes reaching its slot.
 */
#include "TestUsblTracking.h"

TestUsblTracking::TestUsblTracking(QWidget* parent)
    : AbstractService(parent)
{
    name = "USBL Tracking";
    subService = true;
}

AbstractService* TestUsblTracking::createInstance()
{
    return new TestUsblTracking;
}

void TestUsblTracking::usblAvailableSlot(int, int, double, double, double)
{
    ++fixes;
}
