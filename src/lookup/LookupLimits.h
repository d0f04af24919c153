#pragma once

#include <QString>
#include <QtGlobal>

// The fixed numbers of finger and whois lookups.
namespace Lookup {

inline constexpr quint16 kFingerPort = 79;
inline constexpr quint16 kWhoisPort = 43;
// A finger entry without a host asks this computer.
inline const QString kFingerDefaultHost = QStringLiteral("127.0.0.1");
// The most a lookup window holds, as any edit window: an answer past it is cut there.
inline constexpr qint64 kMaxAnswerBytes = 1048575;
// Bytes taken from the connection per data-ready notice.
inline constexpr int kReadPerNotice = 1024;
// Whois referrals followed after the first server's answer.
inline constexpr int kMaxReferrals = 3;

} // namespace Lookup
