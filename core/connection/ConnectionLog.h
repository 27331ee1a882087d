#ifndef CONNECTIONLOG_H
#define CONNECTIONLOG_H

#include <QLoggingCategory>

// The transports' messages; quiet them with QT_LOGGING_RULES="oxa.connection.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcConnection)
// The dump of every line written, off unless asked for: the status poll
// writes several lines a second.
Q_DECLARE_LOGGING_CATEGORY(lcConnectionTrace)

#endif
