#include "ConnectionLog.h"

Q_LOGGING_CATEGORY(lcConnection, "oxa.connection")
