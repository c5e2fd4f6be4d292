// A rule node's slow work (offloopwork.h) for one event: the node and the
// event are held until the continuation has run, and the event then goes on
// down the node's children when the continuation says so, as it would have
// at once had the work been done in place.
#pragma once

#include <functional>
#include <memory>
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

// What the work of one event in one rule set came to: how many jobs were
// handed in, and whether a continuation handled the event (so that the rule
// set's default forward is owed only when nothing did).
struct Verdict {
    int handedIn = 0;
    bool handled = false;
};

// The verdict the work handed in during the scope counts in.
class VerdictScope {
public:
    explicit VerdictScope(std::shared_ptr<Verdict> v);
    ~VerdictScope();
    VerdictScope(const VerdictScope&) = delete;
    VerdictScope& operator=(const VerdictScope&) = delete;

private:
    std::shared_ptr<Verdict> saved_;
};

// f on the loop once the work handed in before it in the lane has come back,
// with the node and the event held until then; false while off.
bool afterWork(Dnode* node, EventData* event, std::function<void()> f);

}  // namespace nodework
