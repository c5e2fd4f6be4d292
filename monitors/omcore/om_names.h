// The names a feeder application goes by. An application name becomes a
// program name (OM<name>), a file under /usr/QZ/conf/extmon, a socket path, a
// registration file and a start-up file line, so only names that are safe in
// all of them are taken.
#pragma once

#include <string>

// Letters, digits, '.', '_' and '-', 1 to 20, not starting with '.' or '-'.
bool omValidAppName(const std::string& name);
// The configuration name of a program name: without its leading "OM";
// empty when the program name is no feeder's (or the rest is no valid name).
std::string omConfigNameOf(const std::string& programName);
// /usr/QZ/conf/extmon/<name>, or empty for a name that is not valid (a value
// read from the object database could otherwise point anywhere).
std::string omConfigPath(const std::string& name);
