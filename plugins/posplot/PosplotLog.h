#ifndef POSPLOTLOG_H
#define POSPLOTLOG_H

#include <QLoggingCategory>

// The USBL tracking plug-in's messages.
Q_DECLARE_LOGGING_CATEGORY(lcPosplot)

#endif
