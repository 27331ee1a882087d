#ifndef SERVICELOG_H
#define SERVICELOG_H

#include <QLoggingCategory>

// The service base's messages.
Q_DECLARE_LOGGING_CATEGORY(lcService)

#endif
