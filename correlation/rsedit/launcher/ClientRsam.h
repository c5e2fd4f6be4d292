// The start of a station program on the management server when it is run
// on a client station, and the error box that tells why that failed.
//
// With security on the security daemon starts the program for the user;
// with it off the process becomes the remote application starter. Every
// argument reaches the server as the same word it was here: the starter
// gets each one quoted for its shell with every "%" doubled (it formats the
// command), and the daemon gets them one by one.
#pragma once

#include <string>
#include <vector>

// Returns only in test mode (or an unknown level); otherwise the process
// ends: 0 after a start by the daemon, replaced by the starter, or 1 after
// the error box.
void clientRsam(const char* program, const char* title, int argc, char** argv);

// The error box on the display of the environment: "Remote execution
// failed: " and the reason. Ends the process with 1 on OK, Cancel or when
// the box's time runs out (resource "timeout", milliseconds, 60000).
[[noreturn]] void errDiag(const char* reason, const char* title);

// The starter's argument vector for a program and its own arguments
// (argv[1] on) on the given server.
std::vector<std::string> rsamArguments(const char* program, const char* title, const char* server,
                                       const std::vector<std::string>& args);

// One argument as a word of the starter's shell command, "%" doubled.
std::string quoteForStarter(const std::string& arg);

// The launcher's catalogue "xkq_lib.cat", set and number, with a default.
const char* _xkq_libMsg(int setn, int n, const char* s);
