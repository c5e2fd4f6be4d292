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

// Where the writer that takes its name back moves the planter's thing
// when that name is free.
std::string movedAside(const std::string& path);

// Every name by path that a writer could be expected to move a thing to
// (NAME.planted-by-UID for the planter and root, and those with a process
// number and a count, for each of pids), made by the planter as directories
// with a file inside: none can be renamed over. 0 when all were made.
int blockAsideNames(const std::string& path, const std::vector<pid_t>& pids);

// Loops of the planter, each putting its own kind of thing at path (a link
// to kRootOnly, a FIFO, a directory, in turn for each loop) whenever the
// name is free, until stopped (or the test ends) or each has planted bound
// times. The
// constructor returns once every loop runs as the planter (ok()), or one
// failed to start (ok() false).
class Replanters {
public:
    Replanters(const std::string& path, int loops, long bound = 100000);
    ~Replanters();
    Replanters(const Replanters&) = delete;
    Replanters& operator=(const Replanters&) = delete;
    bool ok() const { return ok_; }
    // Stops the loops and waits for them: how many things they planted in all.
    long stop();

private:
    std::vector<pid_t> loops_;
    int stop_ = -1;    // closed to stop them
    int counts_ = -1;  // each loop's count when it ends
    bool ok_ = false;
};

}  // namespace qztest
