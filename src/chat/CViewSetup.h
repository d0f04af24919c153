#pragma once

#include "base/WindowKind.h"
#include "net/SocketId.h"
#include "style/StyleProfile.h"

#include <QString>

// What a new view is made with: its kind, fixed for its life, and the connection data that the
// application handed to this one window.
struct CViewSetup {
    WindowKind kind = WindowKind::Document;
    // Remote: an accepted connection to adopt; none means the window places a call itself.
    SocketId acceptedSocket = kNoSocket;
    // Remote: the address to call. Finger and Whois: the user part and host joined by an at sign.
    QString peerAddress;
    // Remote: the nickname the user gave the peer.
    QString peerName;
    // Whois: the entry named no server, so the window follows the answer's referrals.
    bool followReferrals = false;
    // The stored style of the window's kind: its font, colours and tab stops.
    StyleProfile style = StyleProfile::defaults(StyleProfilePart::Document);
};
