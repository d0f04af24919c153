#pragma once

// Kiv reports socket failures with the error numbers that peers, users and the rest of the
// program know ("Winsock Error %d on socket %d"). The system's errno values are mapped to them in
// this one place, so that code written against these numbers holds as stated.
namespace WinsockError {
enum : int {
    None = 0,
    TableFull = 1, // not a platform code: the socket table had no free slot
    Interrupted = 10004,
    BadDescriptor = 10009,
    AccessDenied = 10013,
    BadAddress = 10014,
    InvalidArgument = 10022,
    TooManyOpenFiles = 10024,
    WouldBlock = 10035,
    InProgress = 10036,
    AlreadyInProgress = 10037,
    NotASocket = 10038,
    MessageTooLong = 10040,
    ProtocolNotSupported = 10043,
    AddressFamilyNotSupported = 10047,
    AddressInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    NetworkReset = 10052,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NoBufferSpace = 10055,
    AlreadyConnected = 10056,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostDown = 10064,
    HostUnreachable = 10065,
    HostNotFound = 11001,
};

// The code for a system errno value; an errno with no counterpart keeps its own small number,
// which never collides with the codes above.
int fromErrno(int systemError);

// True for codes that mean the connection is gone (reported as a close, not as an error).
bool endsConnection(int code);
} // namespace WinsockError
