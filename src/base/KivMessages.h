#pragma once

#include "base/RegisteredMessage.h"

// Kiv's own window messages (see RegisteredMessage.h for how they travel).
//
// KIV_KM_SETTITLE (0, form): retitles a chat or lookup view; the form is a TitleForm.
inline const QEvent::Type KIV_KM_SETTITLE = RegisterMessageName("KIV_KM_SETTITLE");
// KIV_KM_AUTOTILE (activate next, 0): asks the main frame to rearrange its child windows,
// activating the next child first when the parameter is not 0.
inline const QEvent::Type KIV_KM_AUTOTILE = RegisterMessageName("KIV_KM_AUTOTILE");
// KIV_KM_KILLANSWERTIMER (0, 0): stops the answering machine's timer on the window it serves.
inline const QEvent::Type KIV_KM_KILLANSWERTIMER = RegisterMessageName("KIV_KM_KILLANSWERTIMER");

// The second parameter of KIV_KM_SETTITLE: which title a chat or lookup view takes. The numbers
// travel in messages and stay as they are.
enum class TitleForm : int {
    CallAccepted = 0,      // the call was accepted and the connection is now the window's
    CallEnded = 1,         // the call failed, was refused or ended
    LocalAddressKnown = 2, // the local address became known (Local Broadcast Window)
    PeerAddressKnown = 3,  // the peer's address became known (Remote Chat Window)
    LookupFinished = 4,    // a whois or finger answer is complete
    LookupFailed = 5,      // a whois or finger lookup failed
};

// Posts KIV_KM_SETTITLE (0, form) to `view`.
inline void PostSetTitle(QObject* view, TitleForm form) {
    PostRegisteredMessage(view, KIV_KM_SETTITLE, 0, static_cast<int>(form));
}
