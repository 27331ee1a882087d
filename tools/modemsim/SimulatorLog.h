#ifndef SIMULATORLOG_H
#define SIMULATORLOG_H

#include <QLoggingCategory>

// The simulator's traffic log; shown with --verbose only.
Q_DECLARE_LOGGING_CATEGORY(simulatorLog)

#endif
