/*
 * Defines the logging category the recording code writes its debug messages to.
 */
#include "RecordingLog.h"

Q_LOGGING_CATEGORY(lcRecording, "oxa.recording")
