// Empties a directory tree by descriptors: each directory is opened from its
// parent's descriptor without following a link, and each entry removed by
// its name in that descriptor, so no name however it is spelt (a newline, a
// trailing blank, a leading dash) and no directory swapped for a link while
// the walk runs takes the walk outside the tree. Which directories are
// mount points is decided at each one as the walk reaches it.
//
// The walk keeps no list of names and no frame for a level: a directory is
// read from its descriptor's place where the walk left it, and only the
// deepest levels keep their descriptors. Climbing above those, the walk goes
// down again from the top, so how deep a tree nests costs time, never
// memory, and no rename of a directory while the walk is below it leads it
// out of the tree on its way up.
#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mountedelsewhere.h"
#include "pathwords.h"

class TreeRemoval {
public:
    // `kept`: names directly under the top that stay, with what they hold.
    // `own`: the station's own directories directly under the top: one of
    // them that is a file system of its own (a disk for the logs) is
    // emptied and stays.
    TreeRemoval(std::set<std::string> kept, std::set<std::string> own)
        : kept_(std::move(kept)), own_(std::move(own)) {}

    // Empties the directory open on topFd (shown as `shown` in messages) of
    // everything but the kept names; the top itself stays. Every other mount
    // point in the tree stays as it is, and is named; a directory that is a
    // mount point in another mount namespace stays, emptied. False when
    // something could not be removed (each is named on standard error).
    bool empty(int topFd, const std::string& shown);

private:
    // What became of an entry that is not gone: staying by the rules above
    // (and so does the directory it is in), or not removed.
    enum class Left { Stays, Failed };
    struct Level {
        int fd;
        Placed at;
        // Its name in the level above, and how far below the top it is.
        std::string name;
        long depth;
        bool ownMount;
        // Passes begun, and what the pass under way met: a name that
        // changed under the walk (worth another pass), something staying,
        // something not removed. `budget` is what the pass may still take:
        // the names there when it began, and a few.
        int passes;
        bool changed, stays, failed;
        long budget;
        // Its entries read and not yet taken.
        std::vector<char> entries;
        size_t read, taken;
    };
    enum class Step { Enter, End };

    void beginPass(Level& level);
    Step step(Level& level, Level& child);
    void handleEntry(Level& level, const std::string& name, bool* entered, Level& child);
    void leave(Level& up, const Placed& what, Left how);
    void restart();
    std::string shownAt(size_t level, const std::string& name = "") const;
    void failed(Level& level, const std::string& name, const char* what, int error);

    std::set<std::string> kept_;
    std::set<std::string> own_;
    std::string top_;
    // The levels whose descriptors (and entries read) are held: the top,
    // then the deepest ones.
    std::vector<Level> path_;
    // What stays, by device and inode: a later pass, or the walk come down
    // again, passes it by.
    std::map<std::pair<dev_t, ino_t>, Left> left_;
    MountsElsewhere elsewhere_;
    // Where a pass counts the names it begins with.
    std::vector<char> counting_ = std::vector<char>(32768);
};

