#ifndef SHELLLOG_H
#define SHELLLOG_H

#include <QLoggingCategory>

// The program's own messages: start-up, main window, dialogs, service windows.
Q_DECLARE_LOGGING_CATEGORY(lcShell)

#endif
