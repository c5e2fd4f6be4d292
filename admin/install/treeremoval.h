// Empties a directory tree by descriptors: each directory is opened from its
// parent's descriptor without following a link, and each entry removed by
// its name in that descriptor, so no name however it is spelt (a newline, a
// trailing blank, a leading dash) and no directory swapped for a link while
// the walk runs takes the walk outside the tree. Which directories are
// mount points is decided at each one as the walk reaches it.
#pragma once

#include <sys/stat.h>

#include <set>
#include <string>

class TreeRemoval {
public:
    // Names directly under the top that stay, with what they hold.
    explicit TreeRemoval(std::set<std::string> kept) : kept_(std::move(kept)) {}

    // Empties the directory open on topFd (shown as `shown` in messages) of
    // everything but the kept names; the top itself stays. A directory just
    // under the top that is a mount point (a station directory on a disk of
    // its own) is emptied and stays; below those the walk enters no other
    // file system: a mount point there stays as it is, and is named. A
    // directory that is a mount point in another mount namespace stays,
    // emptied. False when something could not be removed (each is named on
    // standard error).
    bool empty(int topFd, const std::string& shown);

private:
    struct Place {
        int fd;
        dev_t dev;
        long mount;
    };
    // What became of an entry: gone, staying by the rules above (and so
    // does the directory it is in), another thing at its name since it was
    // read (the next pass over the directory takes it), or not removed.
    enum class Outcome { Gone, Stays, Changed, Failed };
    Outcome emptyDirectory(const Place& dir, const std::string& shown, int depth);
    Outcome removeEntry(const Place& dir, const std::string& name, const std::string& shown, int depth);
    Outcome removeDirectory(const Place& dir, const std::string& name, const std::string& shown, int depth);
    Outcome failed(const std::string& shown, const char* what, int error);

    std::set<std::string> kept_;
    // The mount points named already (a later pass comes to them again).
    std::set<std::string> told_;
};

// A path as a message shows it: bytes below the blank, the backslash and
// DEL as three octal digits after a backslash, the mount table's way.
std::string shownName(const std::string& path);
