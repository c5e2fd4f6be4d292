// What a member of the station's group puts by a name in a directory it may
// make names in (the log directory as installed: 1775 root:qz; the shared
// temporary directory), for tests of the root programs that write or read
// files there. Each thing is planted as the user nobody with only the
// group qz, as a member is.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qztest {

// The group qz of the tests that plant (the overlaid /etc/group names it).
constexpr unsigned kPlantingGroup = 4242;
// The user things are planted as.
constexpr uid_t kPlanter = 65534;
// A file only root may read or write, which the links point to.
extern const char kRootOnly[];
extern const char kRootOnlyText[];
// A path where nothing is, which the dangling link points to.
extern const char kNowhere[];

struct PlantedThing {
    const char* what;
    mode_t type;  // S_IFLNK, S_IFIFO, S_IFREG, S_IFDIR
    // Run as the planter: 0 when planted.
    std::function<int(const std::string& path)> plant;
};

// A link to kRootOnly, a link to kNowhere, a FIFO, a file of the planter's
// own (its text plantedText(), readable and writable by all, a trap-log
// line of a host "planted"), and a directory.
const std::vector<PlantedThing>& plantedThings();
std::string plantedText();

// The directory as the station installs its log directory (sticky, root's,
// group qz may write; qz in /etc/group), and kRootOnly made afresh. False
// when the group could not be overlaid.
bool plantableDirectory(const std::string& dir);

// Plants c at path as the planter; 0 when done.
int plantAsMember(const PlantedThing& c, const std::string& path);

// Runs step again and again as the planter, in a process of its own, until
// that process is killed: a member's loop that re-plants a name or swaps
// things while a root program works. Its pid, -1 when it could not start.
pid_t loopAsMember(const std::function<void()>& step);

// The type at path without following a link (0 when nothing is there).
mode_t typeAt(const std::string& path);

// The bytes of path when it is a regular file, else "": a FIFO left at a
// name is never opened (the test would wait for a writer).
std::string readRegular(const std::string& path);

// Whether kRootOnly holds its text, and kNowhere is still absent.
bool linkTargetsUntouched();

// Where the writer that takes its name back moves the planter's thing.
std::string movedAside(const std::string& path);

}  // namespace qztest
