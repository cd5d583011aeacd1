#include "platform/Logging.h"

// Warnings and everything below them stay off unless asked for.
Q_LOGGING_CATEGORY(lcClips, "tulvobash.clips", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPlacement, "tulvobash.placement", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStartup, "tulvobash.startup", QtCriticalMsg)
