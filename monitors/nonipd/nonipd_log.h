// nonipd's messages: each a log record of the trace facility (subsystem 50,
// class 4) and a line of the daemon's log file.
#pragma once

#include <string>

void nonipdLog(const std::string& text);
