#pragma once

#include <functional>

class CKivApp;

// Called once Kiv has started, just before it runs its event loop.
using StartedHook = std::function<void(CKivApp& kiv)>;

// Kiv's whole run: the command line, start-up, the event loop and the end. Returns the exit
// status. The start-up benchmark runs it with a hook; the program has no other caller.
int runKiv(int argc, char* argv[], const StartedHook& started = {});
