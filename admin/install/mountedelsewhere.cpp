#include "mountedelsewhere.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// The mount table writes a blank, tab, newline and backslash of a path as
// three octal digits after a backslash.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string namespaceOf(const std::string& proc) {
    char link[128];
    const ssize_t n = readlink((proc + "/ns/mnt").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
}

}  // namespace

std::string mountPointOf(const std::string& line) {
    std::istringstream fields(line);
    std::string skip, point;
    if (!(fields >> skip >> skip >> skip >> skip >> point)) return "";
    return unescaped(point);
}

long mountIdOf(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    long value = -1;
    while (info >> key) {
        if (key == "mnt_id:") {
            info >> value;
            return value;
        }
        std::string rest;
        std::getline(info, rest);
    }
    return -1;
}

std::vector<pid_t> mountedElsewhere(int parentFd, const std::string& name) {
    std::vector<pid_t> found;
    struct stat parent {};
    if (fstat(parentFd, &parent) != 0) return found;
    const std::string own = namespaceOf("/proc/self");
    std::set<std::string> seen{own};
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        const std::string ns = namespaceOf(dir);
        if (ns.empty() || !seen.insert(ns).second) continue;
        std::ifstream table(dir + "/mountinfo");
        std::string line;
        while (std::getline(table, line)) {
            const std::string point = mountPointOf(line);
            const size_t slash = point.rfind('/');
            if (slash == std::string::npos || point.compare(slash + 1, std::string::npos, name) != 0) continue;
            struct stat there {};
            const std::string up = dir + "/root" + point.substr(0, slash) + "/";
            if (stat(up.c_str(), &there) == 0 && there.st_dev == parent.st_dev && there.st_ino == parent.st_ino) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    closedir(proc);
    return found;
}
