// Starting a GUI program of the station from a client station: it runs on
// the security server, on the client's display, and the local process ends.
// With security on the daemon runs it as a restricted application for the
// logged-in user; with security off the outside starter /usr/QZ/bin/rsam
// takes the process over. Any other level returns, and the caller goes on
// locally, after its own authorization check.
#pragma once

#include <string>
#include <vector>

namespace zrsremote {

// The starter's argument vector for security off: the program, "-P
// program", "-C program args -display %s -title %s" (the two %s are the
// starter's), "-T \"title for server\"" and the server.
std::vector<std::string> rsamArguments(const std::string& program, const std::string& title,
                                       const std::string& server, int argc, char** argv);

// The arguments 1 to argc - 1, each followed by one blank.
std::string joinedArguments(int argc, char** argv);

// The launch at the given level with the server's name; returns only for a
// level other than on and off.
void launchAtLevel(int level, const std::string& server, const char* program, const char* title, int argc,
                   char** argv);

}  // namespace zrsremote

// The launcher: the level and the server from the security service.
void clientRsam(const char* program, const char* title, int argc, char** argv);
