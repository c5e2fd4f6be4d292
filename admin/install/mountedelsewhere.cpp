/*
 * Finds mount points in other mount namespaces by the identity of the directory that holds them. A
 * pass over /proc picks one process for each namespace but its own, opens that process's mountinfo
 * and turns the lines into points of parent device, parent inode and last name. A question first
 * refreshes what may be stale, the namespaces by elapsed time and the tables by poll, then looks
 * its own point up in each set. The table descriptors stay open between questions because poll
 * needs them. Two smaller functions tell which device, inode and mount an open file lies on.
 */
#include "mountedelsewhere.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

namespace {

// How often the namespaces are looked for again: a namespace made while a
// walk runs has a table the walk has not opened, and nothing marks its
// making.
constexpr int64_t kLookAgainNs = 100 * 1000 * 1000;

// The mount table writes a blank, tab, newline and backslash of a path as
// three octal digits after a backslash.
std::string unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte: \040 gives 0*64 + 4*8 + 0 =
        // 32, a blank. Any other backslash is kept.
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

// The link's text names the namespace, so equal texts mean the same one; "" when it cannot be
// read.
std::string namespaceOf(const std::string& proc) {
    char link[128];
    const ssize_t n = readlink((proc + "/ns/mnt").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
}

int64_t now() {
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The whole of an open /proc file, from its start.
bool readAll(int fd, std::string& out) {
    out.clear();
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // An empty table counts as a failure, so read() gives the descriptor up.
        if (n == 0) return !out.empty();
        out.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

std::string mountPointOf(const std::string& line) {
    std::istringstream fields(line);
    std::string skip, point;
    // The fields are split before the escapes are undone, or a blank in the path would cut it
    // short.
    if (!(fields >> skip >> skip >> skip >> skip >> point)) return "";
    return unescaped(point);
}

bool placeOf(int fd, Placed& out) {
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &sx) != 0) return false;
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.ino = static_cast<ino_t>(sx.stx_ino);
    out.mount = (sx.stx_mask & STATX_MNT_ID) ? static_cast<long>(sx.stx_mnt_id) : -1;
    if (out.mount >= 0) return true;
    // A kernel without the mount's number in statx: the descriptor's own
    // record says it.
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    while (info >> key) {
        if (key == "mnt_id:") {
            info >> out.mount;
            return true;
        }
        std::string rest;
        std::getline(info, rest);
    }
    // The device and inode are good even when no mount number was found; mount is then still -1.
    return true;
}

long mountIdOf(int fd) {
    Placed p {};
    return placeOf(fd, p) ? p.mount : -1;
}

// own_ must be known before the search, which leaves that namespace out.
MountsElsewhere::MountsElsewhere() : own_(namespaceOf("/proc/self")) { findNamespaces(); }

MountsElsewhere::~MountsElsewhere() {
    for (Table& t : tables_)
        if (t.fd >= 0) close(t.fd);
}

void MountsElsewhere::read(Table& t) {
    std::string text;
    if (t.fd < 0 || !readAll(t.fd, text)) {
        // The process that showed the namespace ended: another of it shows
        // it at the next look; what was read stays meanwhile.
        if (t.fd >= 0) close(t.fd);
        t.fd = -1;
        lookedAt_ = 0;
        return;
    }
    std::set<Point> points;
    const std::string root = "/proc/" + std::to_string(t.pid) + "/root";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string point = mountPointOf(line);
        const size_t slash = point.rfind('/');
        // "/srv/data" becomes the parent "/srv/" and the name "data". The parent is what is looked
        // up, since a stat of the mount point itself would show what is mounted there. The
        // namespace's "/" has no last name and is passed over.
        if (slash == std::string::npos || slash + 1 == point.size()) continue;
        struct stat there {};
        if (stat((root + point.substr(0, slash) + "/").c_str(), &there) == 0)
            points.emplace(there.st_dev, there.st_ino, point.substr(slash + 1));
    }
    t.points.swap(points);
}

void MountsElsewhere::findNamespaces() {
    std::map<std::string, pid_t> found;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            const std::string ns = namespaceOf(std::string("/proc/") + e->d_name);
            // emplace keeps the first process met for a namespace; later ones are ignored.
            if (!ns.empty() && ns != own_) found.emplace(ns, static_cast<pid_t>(pid));
        }
        closedir(proc);
    }
    std::vector<Table> tables;
    for (const auto& [ns, pid] : found) {
        Table* had = nullptr;
        for (Table& t : tables_)
            if (t.ns == ns) had = &t;
        if (had && had->fd >= 0 && namespaceOf("/proc/" + std::to_string(had->pid)) == ns) {
            tables.push_back(std::move(*had));
            // The descriptor now belongs to the new table, and -1 keeps the closing loop below off
            // it.
            had->fd = -1;
            continue;
        }
        Table t{ns, pid, open(("/proc/" + std::to_string(pid) + "/mountinfo").c_str(), O_RDONLY | O_CLOEXEC), {}};
        // The old points serve until the new process's table has been read.
        if (had) t.points = had->points;
        read(t);
        if (t.fd >= 0 || !t.points.empty()) tables.push_back(std::move(t));
    }
    for (Table& t : tables_)
        if (t.fd >= 0) close(t.fd);
    tables_.swap(tables);
    lookedAt_ = now();
}

void MountsElsewhere::refresh() {
    if (now() - lookedAt_ >= kLookAgainNs) findNamespaces();
    std::vector<pollfd> watched;
    for (const Table& t : tables_)
        if (t.fd >= 0) watched.push_back(pollfd{t.fd, POLLPRI, 0});
    if (watched.empty() || poll(watched.data(), watched.size(), 0) <= 0) return;
    size_t i = 0;
    for (Table& t : tables_) {
        if (t.fd < 0) continue;
        // i counts only tables with a descriptor, as watched does, so both loops must skip the
        // same ones.
        if (watched[i++].revents & (POLLPRI | POLLERR | POLLHUP | POLLNVAL)) read(t);
    }
}

std::vector<pid_t> MountsElsewhere::at(dev_t dev, ino_t ino, const std::string& name) {
    refresh();
    std::vector<pid_t> found;
    const Point p{dev, ino, name};
    for (const Table& t : tables_)
        if (t.points.count(p)) found.push_back(t.pid);
    return found;
}

std::vector<pid_t> mountedElsewhere(int parentFd, const std::string& name) {
    struct stat parent {};
    if (fstat(parentFd, &parent) != 0) return {};
    MountsElsewhere tables;
    return tables.at(parent.st_dev, parent.st_ino, name);
}
