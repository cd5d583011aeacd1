#pragma once

#include <QLoggingCategory>

// The game's log categories, all silent unless a developer turns them on with Qt's logging
// rules (QT_LOGGING_RULES="tulvobash.placement=true"): players see nothing of them.
//  - tulvobash.clips: why a player is blank (warnings), why a @2x clip was passed over (info);
//  - tulvobash.placement: the frames window managers announce and draw, those ignored as no
//    frame, where windows are fitted and centred again;
//  - tulvobash.startup: what start-up settled in the process's surroundings, and why.
Q_DECLARE_LOGGING_CATEGORY(lcClips)
Q_DECLARE_LOGGING_CATEGORY(lcPlacement)
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
