// The command line and the decisions of perm_check, apart from the security
// service that answers, so that the exit statuses can be shown for every
// answer.
#pragma once

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

struct PermCheckRequest {
    std::vector<std::string> programs;   // base names, in order
    std::string perms = "x";
};

// False when the usage must be printed.
bool parsePermCheckArgs(int argc, char** argv, PermCheckRequest& out);
void printPermCheckUsage(FILE* out);

// Asks for each program until one is refused or fails: the exit status.
typedef std::function<void(const char* target, const char* perms, int* authorized, int* status)> PermAsk;
int runPermCheck(const PermCheckRequest& request, const PermAsk& ask);
