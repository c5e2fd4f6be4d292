// Whether a directory is a mount point in another mount namespace. The
// kernel takes a removed directory's mounts away in every namespace, with
// whatever runs on them there (a station that a test or a benchmark
// isolated, say), so a walk that removes directories asks this of each one
// as it reaches it: a namespace may mount there while the walk runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// The mount tables of the other mount namespaces, read once and read again
// only where something points at a change: the kernel marks a table's open
// file when a mount or unmount changes it, and the namespaces themselves are
// looked for again now and then (a namespace made since). Asking costs no
// table read, so a walk may ask at every directory.
class MountsElsewhere {
public:
    MountsElsewhere();
    ~MountsElsewhere();
    MountsElsewhere(const MountsElsewhere&) = delete;
    MountsElsewhere& operator=(const MountsElsewhere&) = delete;

    // The processes (one of each other namespace) in whose mount namespace
    // the entry `name` of the directory with this device and inode is a
    // mount point: a mount point of that namespace's table whose last
    // component is `name` and whose parent, seen through that process's
    // root, is this very directory. Empty when there is none.
    std::vector<pid_t> at(dev_t dev, ino_t ino, const std::string& name);

private:
    using Point = std::tuple<dev_t, ino_t, std::string>;
    struct Table {
        std::string ns;
        pid_t pid;
        int fd;
        std::set<Point> points;
    };
    void findNamespaces();
    void read(Table& t);
    void refresh();

    std::string own_;
    std::vector<Table> tables_;
    int64_t lookedAt_ = 0;
};

// mountedElsewhere's answer for the entry `name` of the directory open on
// parentFd, from tables read just now.
std::vector<pid_t> mountedElsewhere(int parentFd, const std::string& name);

// The mount point of one line of a mount table (/proc/PID/mountinfo: id,
// parent, device, root, mount point, ...), its escapes (a blank, tab,
// newline or backslash as three octal digits after a backslash) undone; ""
// for a line with fewer fields. The table of another namespace names paths
// whoever mounted there chose.
std::string mountPointOf(const std::string& line);

// What an open file lies on: its device, inode and the number of its
// mount (two bind mounts of one file system share a device but not this
// number; -1 when it cannot be read). False when the file cannot be read.
struct Placed {
    dev_t dev;
    ino_t ino;
    long mount;
};
bool placeOf(int fd, Placed& out);

// The mount an open file lies on; -1 when it cannot be read.
long mountIdOf(int fd);
