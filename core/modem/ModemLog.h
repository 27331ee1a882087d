#ifndef MODEMLOG_H
#define MODEMLOG_H

#include <QLoggingCategory>

// The driver's messages: "oxa.modem" for what it does, "oxa.modem.trace" for the
// per-chunk and per-poll trace, which a user may quiet on its own.
Q_DECLARE_LOGGING_CATEGORY(lcModem)
Q_DECLARE_LOGGING_CATEGORY(lcModemTrace)

#endif
