#pragma once
// The log lines the dbm layer writes, caught before they reach the trace
// facility: a program linking caught_log.cpp has its QZuLog take the place
// of the library's, so a test can say which loss was logged.
#include <string>
#include <vector>

extern std::vector<std::string> logged;
