#ifndef FUZZMAINSERVICE_H
#define FUZZMAINSERVICE_H

#include "AbstractService.h"

// A main service on a fed driver, so that a sub-service gets the driver's
// signals through the very connections the program makes.
class FuzzMainService : public AbstractService
{
public:
    AbstractService* createInstance() override { return nullptr; }
};

#endif
