// Running another station program straight, without a shell: texts taken
// from the object database or a map selection go in as arguments and are
// never read as shell words.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The words of a text, split at blanks, tabs and line ends.
std::vector<std::string> splitWords(const std::string& text);

// Starts argv[0] (a path, or a name looked up in PATH) with these arguments.
// The child's pid, or -1 when it could not be started.
pid_t startProgram(const std::vector<std::string>& argv);

// Starts it in the background, not as a child of this process (the one
// child between ends at once and is waited for), so no zombie is left and
// no SIGCHLD handler is needed.
bool startDetached(const std::vector<std::string>& argv);

// Starts it and waits: its exit status, or -1 when it did not start or did
// not end normally.
int runProgram(const std::vector<std::string>& argv);
