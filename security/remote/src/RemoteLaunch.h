// Starting a GUI program of the station from a client station: it runs on
// the security server, on the client's display, and the local process ends.
// With security on the daemon runs it as a restricted application for the
// logged-in user; with security off the outside starter /usr/QZ/bin/rsam
// takes the process over. Any other level returns, and the caller goes on
// locally, after its own authorization check.
//
// Every argument reaches the server as the same word it was here: the
// starter gets each one quoted for its shell, every "%" doubled (it formats
// the command), and the daemon gets them one by one.
#pragma once

#include <string>
#include <vector>

namespace zrsremote {

// The starter's argument vector for security off: the program, "-P
// program", "-C program args -display %s -title %s" (the two %s are the
// starter's), "-T \"title for server\"" and the server.
std::vector<std::string> rsamArguments(const std::string& program, const std::string& title,
                                       const std::string& server, int argc, char** argv);

// The arguments 1 to argc - 1 as words of the starter's command, each
// followed by one blank.
std::string joinedArguments(int argc, char** argv);

// One text as a word of the starter's shell command: as it is when it holds
// nothing the shell or the format would take, else in single quotes; every
// "%" doubled.
std::string quoteForStarter(const std::string& word);

// The launch at the given level with the server's name; returns only for a
// level other than on and off.
void launchAtLevel(int level, const std::string& server, const char* program, const char* title, int argc,
                   char** argv);

}  // namespace zrsremote

// The launcher: the level and the server from the security service. Returns
// only in test mode (or an unknown level); otherwise the process ends: 0
// after a start by the daemon, replaced by the starter, or 1 after the
// error dialog.
void clientRsam(const char* program, const char* title, int argc, char** argv);
