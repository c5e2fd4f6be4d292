// How a feeder's end is told: the end text the process manager gets with the
// last report, and the line the trace gets for some causes.
#pragma once

#include <string>

struct FeederEndText {
    // The end text, filled in (the catalogue's or its built-in text).
    std::string text;
    // A further trace line for the cause; empty when it has none.
    std::string traceLine;
};

// status: the exit status; signalled: a signal was received; program, host
// and port fill the texts that name them.
FeederEndText feederEndText(int status, bool signalled, const std::string& program, const std::string& host,
                            const std::string& port);
