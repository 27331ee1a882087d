/*
 * Defines the lcBridge logging category under the name "oxa.bridge".
 */
#include "BridgeLog.h"

Q_LOGGING_CATEGORY(lcBridge, "oxa.bridge")
