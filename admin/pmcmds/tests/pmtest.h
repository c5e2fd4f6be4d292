// What the tests of the process manager and its commands share: where the
// test daemons are, where they record, and the pids the programs leave.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace pmtest {

const std::string kWork = "/tmp/pm";
const std::string kRecord = kWork + "/record";

// A helper program built beside the running test program.
inline std::string helperPath(const char* name) {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

// The pid a program wrote to the file, 0 when there is none.
inline pid_t pidFromFile(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

}  // namespace pmtest
