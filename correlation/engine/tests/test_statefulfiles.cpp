// Rule-set files with joins, delays, thresholds and global-variable nodes:
// write, read and write again give the same bytes; a parent of a second
// half is linked to the join's or delay's record with ".2", and reads back
// as a parent of that half.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "corrdef.h"
#include "corrdnode.h"
#include "corrstore.h"
#include "delaydnodes.h"
#include "engine_fixture.h"
#include "globaldnodes.h"
#include "joindnodes.h"
#include "threshdnode.h"
#include "trapdnodes.h"

namespace {

std::string save(CorrelationDef& def) {
    DnodeTag::resetCounter();
    std::ostringstream out;
    EXPECT_EQ(0, def.store(out));
    return out.str();
}

TEST(StatefulRuleSets, WriteReadWriteAndSecondHalves) {
    zrtest::LogCapture log;
    CorrelationDef def;
    auto* rs = new RuleSet("stateful");
    def.addDnode(rs);
    auto* down = new SpecificIDDnode(2);
    auto* up = new SpecificIDDnode(3);
    rs->Append_dnode(down);
    rs->Append_dnode(up);

    auto* agent = new AgentJoinDnode;
    agent->setTime(300);
    agent->setLabel(zrString("SameAgent"));
    down->Append_dnode(agent);
    up->Append_dnode(agent->getBySlot(2));
    agent->Append_dnode(new ForwardCorrDnode);

    auto* attr = new AttrJoinDnode;
    attr->addPair("Origin", "Origin", 0);
    attr->addPair("1.2", "1.2", 0);
    attr->setMultipass(1);
    down->Append_dnode(attr);
    up->Append_dnode(attr->getBySlot(2));

    auto* delay = new AttrDelayDnode;
    delay->setTimeWindow(2);
    delay->addAttributePair("Origin", "Origin", 0);
    down->Append_dnode(delay);
    up->Append_dnode(delay->getBySlot(2));
    delay->Append_dnode(new ForwardCorrDnode);

    auto* thresh = new EventThreshDnode;
    thresh->load(zrString("1 3 60 0 ~ Origin 1.2 ~ \"at 3\""));
    rs->Append_dnode(thresh);
    auto* set = new SetGlobalDnode("cnt", nullptr);
    set->setIncrement(true);
    thresh->Append_dnode(set);
    auto* cmp = new GVCompareDnode("cnt", "5", GVCompareDnode::LITERAL, GVCompareDnode::GE);
    set->Append_dnode(cmp);

    const std::string first = save(def);
    EXPECT_NE(std::string::npos, first.find("AgentJoin")) << first;
    // The "up" record links to the three second halves.
    EXPECT_NE(std::string::npos, first.find("SpecificID8 SpecificID AgentJoin3.2 AttrJoin5.2 AttrDelay6.2\n")) << first;

    CorrelationDef back;
    std::istringstream in(first);
    ASSERT_EQ(0, back.load(in)) << log.text();
    EXPECT_EQ(first, save(back));

    // The halves came back as halves: the "up" node's children are the
    // three second halves.
    RuleSet* brs = back.getRuleSet();
    ASSERT_NE(nullptr, brs);
    DnodeIterator it = brs->children();
    ++it;
    Dnode* bup = it();
    ASSERT_NE(nullptr, bup);
    int seconds = 0;
    for (DnodeIterator c = bup->children(); c(); ++c)
        if (c()->slotNum() == 2) ++seconds;
    EXPECT_EQ(3, seconds);
    EXPECT_FALSE(log.has("ERROR")) << log.text();
}

}  // namespace
