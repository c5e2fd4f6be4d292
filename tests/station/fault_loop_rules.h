// The fault loop's rule set, as the ruleset editor saves it: link-downs
// (generic 2) feed a threshold of five in ten minutes per router (by Origin:
// a window no run of the tests outlasts, so that a crossing is counted by
// what the station held, never by when a test happened to send),
// whose crossing runs the action, and the first input of a down-up pair of
// one agent within a minute; link-ups (generic 3) its second; the pair is
// forwarded. Anything else reaches no forward and is suppressed. Shared by
// the fault loop test and its benchmark.
#pragma once

#include <sstream>
#include <string>

#include "actiondnode.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "joindnodes.h"
#include "rulesetdnode.h"
#include "threshdnode.h"
#include "trapdnodes.h"

namespace faultloop {

// The rule set's text; action is the action node's line (a program and
// its words). Empty when the definition could not be stored whole.
inline std::string ruleSetText(const std::string& action) {
    CorrelationDef def;
    auto* rs = new RuleSet("faultloop");
    def.addDnode(rs);
    auto* down = new GenericIDDnode(2);
    auto* up = new GenericIDDnode(3);
    auto* pair = new AttrJoinDnode();
    pair->addPair("Origin", "Origin", 0);
    pair->setTime(60);
    rs->Append_dnode(down);
    rs->Append_dnode(up);
    auto* threshold = new EventThreshDnode();
    threshold->setThreshType(1);  // at the count
    threshold->setThreshCount(5);
    threshold->setTimePeriod(10);
    threshold->setTimeUnit(1);  // minutes
    threshold->setAttributeName(0, "Origin");
    down->Append_dnode(threshold);
    threshold->Append_dnode(new ActionDnode(action.c_str()));
    down->Append_dnode(pair);
    up->Append_dnode(pair->getBySlot(2));
    pair->Append_dnode(new ForwardCorrDnode());
    std::ostringstream out;
    return def.store(out) == 0 ? out.str() : std::string();
}

}  // namespace faultloop
