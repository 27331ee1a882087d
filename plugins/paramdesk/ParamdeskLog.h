#ifndef PARAMDESKLOG_H
#define PARAMDESKLOG_H

#include <QLoggingCategory>

// The modem configurator's messages.
Q_DECLARE_LOGGING_CATEGORY(lcParamdesk)

#endif
