/*
 * Defines the lcService logging category, named "oxa.service".
 */
#include "ServiceLog.h"

Q_LOGGING_CATEGORY(lcService, "oxa.service")
