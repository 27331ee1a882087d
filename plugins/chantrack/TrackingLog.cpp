/*
 * Defines the logging category that the channel tracking code writes its debug messages to.
 */
#include "TrackingLog.h"

Q_LOGGING_CATEGORY(lcChanTrack, "oxa.chantrack")
