#pragma once

#include "app/RegisteredMessage.h"

// Kiv's own window messages (see RegisteredMessage.h for how they travel).
//
// KIV_KM_SETTITLE (0, form): retitles a chat or lookup view. Forms: 0 the call was accepted and
// the connection is now the window's; 1 the call failed, was refused or ended during set-up;
// 2 the local address became known; 3 the peer's address became known.
inline const QEvent::Type KIV_KM_SETTITLE = RegisterMessageName("KIV_KM_SETTITLE");
// KIV_KM_AUTOTILE (activate next, 0): asks the main frame to rearrange its child windows,
// activating the next child first when the parameter is not 0.
inline const QEvent::Type KIV_KM_AUTOTILE = RegisterMessageName("KIV_KM_AUTOTILE");
// KIV_KM_KILLANSWERTIMER (0, 0): stops the answering machine's timer on the window it serves.
inline const QEvent::Type KIV_KM_KILLANSWERTIMER = RegisterMessageName("KIV_KM_KILLANSWERTIMER");
