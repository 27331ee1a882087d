#include "ModemLog.h"

Q_LOGGING_CATEGORY(lcModem, "oxa.modem")
Q_LOGGING_CATEGORY(lcModemTrace, "oxa.modem.trace")
