#include "ConnectionLog.h"

// Defines both categories; the trace one hides its debug dumps by default.
Q_LOGGING_CATEGORY(lcConnection, "oxa.connection")
Q_LOGGING_CATEGORY(lcConnectionTrace, "oxa.connection.trace", QtInfoMsg)
