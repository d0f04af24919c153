#pragma once

#include "base/RegisteredMessage.h"

// The socket events, each a named message (see RegisteredMessage.h). The first parameter is the
// code, the second the id of the socket concerned (0 for none).
inline const QEvent::Type ORV_SM_ACCEPTED = RegisterMessageName("ORV_SM_ACCEPTED");
inline const QEvent::Type ORV_SM_CONNECTED = RegisterMessageName("ORV_SM_CONNECTED");
inline const QEvent::Type ORV_SM_NOTCONNECTED = RegisterMessageName("ORV_SM_NOTCONNECTED");
inline const QEvent::Type ORV_SM_DATAREADY = RegisterMessageName("ORV_SM_DATAREADY");
inline const QEvent::Type ORV_SM_CLOSED = RegisterMessageName("ORV_SM_CLOSED");
inline const QEvent::Type ORV_SM_ERROR = RegisterMessageName("ORV_SM_ERROR");
inline const QEvent::Type ORV_SM_GETREMOTEINFO = RegisterMessageName("ORV_SM_GETREMOTEINFO");
inline const QEvent::Type ORV_SM_GETLOCALINFO = RegisterMessageName("ORV_SM_GETLOCALINFO");
