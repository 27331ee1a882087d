#ifndef RECORDINGLOG_H
#define RECORDINGLOG_H

#include <QLoggingCategory>

// The link recorder's messages; quiet them with QT_LOGGING_RULES="oxa.recording.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcRecording)

#endif
