// A rule node's slow work (offloopwork.h) for one event: the node and the
// event are held until the continuation has run, and the event then goes on
// down the node's children when the continuation says so, as it would have
// at once had the work been done in place.
#pragma once

#include <functional>
#include <string>

#include "offloopwork.h"

class Dnode;
class EventData;

namespace nodework {

enum class Taken {
    inPlace,  // off: the node does the work itself, now
    offLoop,  // passOn(result, how) runs later on the loop; the event goes
              // on down the node when it says so
    refused,  // no room (the log says so): the event stops at the node
};

Taken offLoop(Dnode* node, EventData* event, const std::string& what, int deadlineMs, std::function<int()> work,
             std::function<bool(int result, offloop::End how)> passOn);

}  // namespace nodework
