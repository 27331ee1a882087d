#pragma once

#include "AbstractService.h"

// A main service of its own for the tracking tests: it owns the modem and
// does nothing else, so what a test sees comes from the sub-service alone.
class MainService : public AbstractService
{
public:
    AbstractService* createInstance() override { return new MainService; }
};
