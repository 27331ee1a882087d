/*
 * Defines lcPosplot, whose messages Qt's logging rules switch on as "oxa.posplot".
 */
#include "PosplotLog.h"

Q_LOGGING_CATEGORY(lcPosplot, "oxa.posplot")
