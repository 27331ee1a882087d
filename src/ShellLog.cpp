/*
 * Defines the logging category lcShell under the name oxa.shell.
 */
#include "ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "oxa.shell")
