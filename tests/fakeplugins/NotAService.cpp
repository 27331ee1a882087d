#include "NotAService.h"
