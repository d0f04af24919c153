/*
 * Translates errno values into the Winsock-style codes declared in the header, and tells which
 * codes mean the connection is gone. fromErrno folds several errno values onto one code, such as
 * EACCES and EPERM onto AccessDenied, and passes values with no case through unchanged.
 * endsConnection is a plain membership test over those codes.
 */
#include "net/WinsockError.h"

#include <cerrno>

namespace WinsockError {

int fromErrno(int systemError) {
    switch (systemError) {
    case 0:
        return None;
    case EINTR:
        return Interrupted;
    case EBADF:
        return BadDescriptor;
    case EACCES:
    case EPERM:
        return AccessDenied;
    case EFAULT:
        return BadAddress;
    case EINVAL:
        return InvalidArgument;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return WouldBlock;
    // No errno yields InProgress; a started non-blocking connect reports WouldBlock instead.
    case EINPROGRESS:
        return WouldBlock; // a non-blocking connect under way: the caller treats it as started
    case EALREADY:
        return AlreadyInProgress;
    case ENOTSOCK:
        return NotASocket;
    case EMSGSIZE:
        return MessageTooLong;
    case EPROTONOSUPPORT:
        return ProtocolNotSupported;
    case EAFNOSUPPORT:
        return AddressFamilyNotSupported;
    case EADDRINUSE:
        return AddressInUse;
    case EADDRNOTAVAIL:
        return AddressNotAvailable;
    case ENETDOWN:
        return NetworkDown;
    case ENETUNREACH:
        return NetworkUnreachable;
    case ENETRESET:
        return NetworkReset;
    case ECONNABORTED:
        return ConnectionAborted;
    case ECONNRESET:
    case EPIPE: // the peer is gone; a send finds out through this
        return ConnectionReset;
    case ENOBUFS:
    case ENOMEM:
        return NoBufferSpace;
    case EISCONN:
        return AlreadyConnected;
    case ENOTCONN:
        return NotConnected;
    case ESHUTDOWN:
        return Shutdown;
    case ETIMEDOUT:
        return TimedOut;
    case ECONNREFUSED:
        return ConnectionRefused;
    case EHOSTDOWN:
        return HostDown;
    case EHOSTUNREACH:
        return HostUnreachable;
    default:
        return systemError;
    }
}

// ConnectionRefused and AddressNotAvailable are not listed, so a failed call is reported as an
// error rather than as a close.
bool endsConnection(int code) {
    switch (code) {
    case NetworkDown:
    case NetworkUnreachable:
    case NetworkReset:
    case ConnectionAborted:
    case ConnectionReset:
    case NotConnected:
    case Shutdown:
    case TimedOut:
    case HostDown:
    case HostUnreachable:
        return true;
    default:
        return false;
    }
}

} // namespace WinsockError
