// The lines of the main window's lists, built from what the security daemon
// holds: users with their groups and notes, groups with their domains, the
// registration files with their descriptions. The first word of a line is
// its key.
#pragma once

#include <string>
#include <vector>

// The administration's calls; this header stays free of the security
// library's own types, which clash with the X toolkit's.
#include "zrsprofiles.h"

namespace zrsadmin {

// The program's text (4, number) of the security catalogue, or the default.
const char* adminText(int number, const char* text);
// The user's text of a security status.
std::string statusText(int status);
// A refused entry's line in the security log, with its source.
void logError(const std::string& text, const char* file, int line);
// Deletes the process's security context, as every way out does.
void endSecuritySession();

// Each returns 0 or the daemon's status (lines then hold what was built).
int buildUserLines(std::vector<std::string>& lines);
int buildGroupLines(std::vector<std::string>& lines);
int buildRegistrationLines(std::vector<std::string>& lines);

// The first blank-separated word of a line.
std::string lineKey(const std::string& line);
// Newlines and tabs as blanks, so that a text fits on one line.
std::string flattenText(const std::string& text);

}  // namespace zrsadmin
