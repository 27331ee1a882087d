/*
 * Defines the logging category for the data terminal's debug messages.
 */
#include "DataTermLog.h"

Q_LOGGING_CATEGORY(lcDataTerm, "oxa.dataterm")
