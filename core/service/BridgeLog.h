/*
 * Declares the lcBridge logging category for the files that log under it.
 */
#ifndef BRIDGELOG_H
#define BRIDGELOG_H

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBridge)

#endif
