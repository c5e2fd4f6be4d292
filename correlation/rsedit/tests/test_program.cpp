// The installed editor run as a program: its start-up (the rule set it
// opens, its log, its title) and its ends, driven through its X input.
#include "editor_station.h"

#include <fstream>

#include "corrdef.h"
#include "corrdnode.h"
#include "rulesetdnode.h"

namespace {

using namespace rseditstation;

class Program : public Editor {};

// A rule set as the engine writes it: root, Forward under it.
std::string writeFixture(const std::string& path) {
    CorrelationDef def;
    auto* rs = new RuleSet();
    def.addDnode(rs);
    rs->Append_dnode(new ForwardCorrDnode());
    std::ostringstream out;
    def.store(out);
    qztest::writeFile(path, out.str(), 0644);
    return out.str();
}

TEST_F(Program, OpensTheNamedRuleSetTitledWithItsPathAndExitsFromTheFileMenu) {
    securityOff();
    writeFixture("/usr/QZ/conf/rulesets/myrules.rs");
    start({"myrules"});
    qzwstation::FoundWidget graph;
    ASSERT_TRUE(op().find("/usr/QZ/conf/rulesets/myrules.rs", {}, "graph", &graph, 60000));
    EXPECT_NE(std::string::npos, qztest::readFile(kLog).find("Modifying file name parameter "
                                                             "'/usr/QZ/conf/rulesets/myrules', must end with '.rs'."));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_TRUE(choose("/usr/QZ/conf/rulesets/myrules.rs", "File", "Exit"));
    EXPECT_EQ(0, ended());
}

}  // namespace
