#ifndef DATATERMLOG_H
#define DATATERMLOG_H

#include <QLoggingCategory>

// The data terminal's messages.
Q_DECLARE_LOGGING_CATEGORY(lcDataTerm)

#endif
