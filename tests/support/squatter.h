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
