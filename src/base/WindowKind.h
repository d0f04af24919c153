#pragma once

// What a child window is, fixed when its view is made.
enum class WindowKind : int { Local = 0, Remote = 1, Document = 2, Finger = 3, Whois = 4 };
