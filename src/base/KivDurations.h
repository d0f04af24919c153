#pragma once

#include <chrono>

// Every fixed waiting time of the program, in one place, so that tests can run with short ones.
struct KivDurations {
    // How long call set-up and file transfer wait for an expected tag once bytes have arrived.
    std::chrono::milliseconds tagWait = std::chrono::seconds(90);
    // The incoming call and incoming file prompts refuse by themselves after this.
    std::chrono::milliseconds promptTimeout = std::chrono::seconds(120);
    std::chrono::milliseconds refusedCallLinger =
        std::chrono::seconds(90); // refused call's hang-up
    // How long the answering machine keeps a call open for the caller's message.
    std::chrono::milliseconds answeringMachine = std::chrono::seconds(300);
    // How long the splash window stays up.
    std::chrono::milliseconds splash = std::chrono::seconds(5);
};
