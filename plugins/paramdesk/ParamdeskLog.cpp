/*
 * Defines the logging category that the modem configurator's messages are written to.
 */
#include "ParamdeskLog.h"

Q_LOGGING_CATEGORY(lcParamdesk, "oxa.paramdesk")
