// The commands of the table, started without a shell: a local line's words
// with the node's address last, a remote line's through ssh (keys only) on
// its host. Nothing that comes from a node ever becomes a word of its own or
// reaches a shell here.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "command_table.h"

// The argv of a line's start command for the node at address (a dotted
// address), or of its stop command (address empty).
std::vector<std::string> startArgv(const OidCommandRecord& r, const std::string& address);
std::vector<std::string> stopArgv(const OidCommandRecord& r);
bool isLocal(const OidCommandRecord& r);

// Starts argv (argv[0] looked up on PATH when it has no '/'), standard input
// /dev/null; -1 when it could not be started.
pid_t spawnCommand(const std::vector<std::string>& argv);
// Runs argv and waits for it: its wait status, or -1 when it could not be
// started. With limitMs > 0 a command still running then is killed.
int runCommand(const std::vector<std::string>& argv, int limitMs = 0);
// The argv as one line, for messages.
std::string commandText(const std::vector<std::string>& argv);
