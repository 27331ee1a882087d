#ifndef SERVICEINTERFACE_H
#define SERVICEINTERFACE_H

#include <QtPlugin>

// What a service plug-in declares it implements; the service class itself
// (an AbstractService) is the plug-in's root object.
class ServiceInterface
{
public:
    virtual ~ServiceInterface() = default;
};

#define ServiceInterface_iid "Halvane.T4R.OXA.Services/1.0"
Q_DECLARE_INTERFACE(ServiceInterface, ServiceInterface_iid)

#endif
