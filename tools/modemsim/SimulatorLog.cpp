/*
 * Debug messages of this category are off unless enabled.
 */
#include "SimulatorLog.h"

Q_LOGGING_CATEGORY(simulatorLog, "modemsim", QtWarningMsg)
