#ifndef USBLTRACKINGINTERFACE_H
#define USBLTRACKINGINTERFACE_H

#include <QtPlugin>

// What a USBL tracking sub-service takes from its main service's modem: every
// fix. Implemented (and declared with Q_INTERFACES) by the plug-in, as a slot of
// the same name, so that a misspelt receiver fails to build.
class UsblTrackingInterface
{
public:
    virtual ~UsblTrackingInterface() = default;

    virtual void usblAvailableSlot(int counter, int time, double x, double y, double z) = 0;
};

#define UsblTrackingInterface_iid "Halvane.T4R.OXA.UsblTracking/1.0"
Q_DECLARE_INTERFACE(UsblTrackingInterface, UsblTrackingInterface_iid)

#endif
