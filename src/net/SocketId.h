#pragma once

// A socket's identity in events, messages and tables: a small number handed out once per run and
// never reused, so that an event for a socket that is gone can never reach a newer one.
using SocketId = int;
inline constexpr SocketId kNoSocket = 0;

// What a socket is used for; 0 also marks a socket that has been closed.
enum SocketKind : int { kSocketClosed = 0, kSocketListening = 1, kSocketConnection = 2 };
