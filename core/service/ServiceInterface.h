#ifndef SERVICEINTERFACE_H
#define SERVICEINTERFACE_H

#include <QtPlugin>

// What a service plug-in declares it implements; the service class itself
// (an AbstractService) is the plug-in's root object. The plug-in also tells
// what it offers in its metadata (Q_PLUGIN_METADATA with a FILE), so that the
// program lists it without loading its code: "name" (the service's `name`),
// "kind" ("main", or "sub" for a service that only works as a sub-service) and,
// for a main service, "tracking" (whether its window offers the sub-services).
class ServiceInterface
{
public:
    virtual ~ServiceInterface() = default;
};

#define ServiceInterface_iid "Halvane.T4R.OXA.Services/1.0"
Q_DECLARE_INTERFACE(ServiceInterface, ServiceInterface_iid)

#endif
