// What the tests of the process manager and its commands share: where the
// test daemons are, where they record, and the pids the programs leave.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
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

// A test daemon's side: one line "WHAT NAME" appended to the record file
// that all test daemons share.
inline void recordEvent(const std::string& record, const std::string& what, const std::string& name) {
    std::string line = what + " " + name + "\n";
    int fd = open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
}

// A test daemon's pid in RECORD.NAME.pid, where the tests' clean-up finds
// every daemon they caused.
inline void writeOwnPid(const std::string& record, const std::string& name) {
    if (FILE* pf = std::fopen((record + "." + name + ".pid").c_str(), "w")) {
        std::fprintf(pf, "%d\n", static_cast<int>(getpid()));
        std::fclose(pf);
    }
}

}  // namespace pmtest
