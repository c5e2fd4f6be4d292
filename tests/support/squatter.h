// Objects another user makes at a station's System V key before the station
// does: the rows of the tests that attack a key.
#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

namespace qztest {

enum class IpcKind { shm, sem, msg };

struct Squatter {
    const char* what;
    std::vector<gid_t> groups;  // nobody's supplementary groups
    bool givesAway;             // hands the object to root with the station's group and mode
};

// Nobody, who makes the object open to all; and a member of group, who
// makes it and then gives it to root with the group and the mode the
// station's own has (its owner can, its creator stays).
std::vector<Squatter> squatters(gid_t group);

// Runs make (which returns the object's id, or -1) as the squatter (uid and
// gid nobody) in a child; a squatter who gives the object away then sets its
// owner to root, its group to group and its mode to mode. True when done.
bool squat(const Squatter& s, IpcKind kind, gid_t group, mode_t mode, const std::function<int()>& make);

}  // namespace qztest

namespace qztest {

// Runs make as nobody (with groups) in a child: the id it made, or -1.
int madeAs(const std::vector<gid_t>& groups, const std::function<int()>& make);

// The id a record of root's (qzownedipc.h) names, read as root's takers
// read it but with no look at the object; -1 when there is no such record.
int recordedIpcId(const char* name);
// Writes a record through root's makers' own writer, naming whatever the test
// chooses (kind 'm' shm, 's' sem, 'q' msg): a record left from before a
// restart.
void writeIpcRecord(const char* name, char kind, int id, key_t key, long long ctime);
// The key and change time of an object, as a record names them; false when
// it cannot be read.
bool ipcIdentity(int id, IpcKind kind, key_t* key, long long* ctime);

// A System V key someone may take: its kind and, for a segment, its size.
struct KeyToTake {
    IpcKind kind;
    key_t key;
    size_t size;
};

// Creators looping at keys as another user: each child makes an object
// (open to all) at every key of the list that is free, over and over, so
// that a key freed by anyone is taken back at once. They run until the
// object is destroyed.
class LoopingCreators {
public:
    LoopingCreators(int count, const std::vector<gid_t>& groups, std::vector<KeyToTake> keys);
    ~LoopingCreators();
    LoopingCreators(const LoopingCreators&) = delete;
    LoopingCreators& operator=(const LoopingCreators&) = delete;
    // Whether every key holds an object (the creators took them all).
    bool allTaken() const;

private:
    std::vector<pid_t> children_;
    std::vector<KeyToTake> keys_;
};

}  // namespace qztest
