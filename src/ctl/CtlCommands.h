#pragma once

#include <ostream>
#include <span>

namespace velmaru::ctl {

// Exit codes of velmaru-ctl.
enum ExitCode : int {
    kSuccess = 0,
    kNoProgram = 1, // not running, the connection failed or the answer was bad
    kUsage = 2,
    kTimedOut = 3, // wait-end: the track did not end in time
};

// Runs velmaru-ctl with its arguments (without the program name); prints results to `out` and
// messages to `err`; returns the exit code.
int runCtl(std::span<const char* const> arguments, std::ostream& out, std::ostream& err);

} // namespace velmaru::ctl
