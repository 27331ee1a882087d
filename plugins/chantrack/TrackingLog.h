#ifndef TRACKINGLOG_H
#define TRACKINGLOG_H

#include <QLoggingCategory>

// The channel tracking service's messages.
Q_DECLARE_LOGGING_CATEGORY(lcChanTrack)

#endif
