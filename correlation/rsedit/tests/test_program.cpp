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

TEST_F(Program, TheSingleInstallArgumentOpensTheDefaultRuleSetWithAPrivateColormap) {
    securityOff();
    writeFixture("/usr/QZ/conf/rulesets/Default.rs");
    start({"-install"});
    qzwstation::FoundWidget graph;
    ASSERT_TRUE(op().find("/usr/QZ/conf/rulesets/Default.rs", {}, "graph", &graph, 60000));
    XWindowAttributes attrs{};
    ASSERT_NE(0, XGetWindowAttributes(op().display(), graph.shell.window, &attrs));
    EXPECT_NE(DefaultColormap(op().display(), DefaultScreen(op().display())), attrs.colormap);
    // Nothing to add to the name, nothing logged about it.
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("Modifying file name parameter"));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_TRUE(choose("/usr/QZ/conf/rulesets/Default.rs", "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Program, WithTwoNamesTheLastIsOpenedAndANameAfterThemIsTakenAsOne) {
    securityOff();
    writeFixture("/tmp/second.rs");
    start({"/tmp/first.rs", "/tmp/second.rs"});
    qzwstation::FoundWidget graph;
    ASSERT_TRUE(op().find("/tmp/second.rs", {}, "graph", &graph, 60000));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_TRUE(choose("/tmp/second.rs", "File", "Exit"));
    EXPECT_EQ(0, ended());

    // A file name followed by -install: the colormap, and a rule set named
    // after "-install".
    writeFixture("/usr/QZ/conf/rulesets/-install.rs");
    securityOff();
    start({"/tmp/second.rs", "-install"});
    ASSERT_TRUE(op().find("/usr/QZ/conf/rulesets/-install.rs", {}, "graph", &graph, 60000));
    EXPECT_NE(std::string::npos, qztest::readFile(kLog).find("Modifying file name parameter "
                                                             "'/usr/QZ/conf/rulesets/-install', must end with '.rs'."));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_TRUE(choose("/usr/QZ/conf/rulesets/-install.rs", "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Program, ANameWhoseWorkingCopyTheStoreCannotHoldIsRefusedBeforeAnyFileIsTouched) {
    securityOff();
    // 98 characters: with the working copy's six more, past the store's 100.
    const std::string dir = "/tmp/" + std::string(80, 'd');
    ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
    const std::string path = dir + "/long-name.rs";
    writeFixture(path);
    const std::string before = qztest::readFile(path);
    start({path});
    ASSERT_TRUE(answerBox("Warning:", "Return"));
    qzwstation::FoundWidget graph;
    ASSERT_TRUE(op().find("* Untitled *", {}, "graph", &graph, 60000));
    // Nothing was made beside the file: no working copy, no backup.
    qztest::RunResult ls = qztest::runProgram({"/bin/ls", dir});
    EXPECT_EQ("long-name.rs\n", ls.out);
    EXPECT_EQ(before, qztest::readFile(path));
    ASSERT_TRUE(op().moveAside("Templates"));
    ASSERT_TRUE(choose("* Untitled *", "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Program, AUserTheSecurityServiceDoesNotAuthorizeGetsTheMessageBoxAndExitOne) {
    // No security service answers: the editor cannot be authorized.
    start({});
    Window box = 0;
    ASSERT_TRUE(qztest::eventually([&] { return (box = shownWindow("--class", "XRd")) != 0; }, 30000));
    // The box is up and the editor has no window: it waits for the box.
    EXPECT_EQ(-1, ended(500));
    for (const qzwstation::RemoteShell& s : op().shells()) EXPECT_EQ(std::string::npos, s.title.find("rulesets"));
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + ".png");
    // The operator gives the box the keyboard and takes its OK.
    ASSERT_TRUE(keyInto(box, "Return"));
    EXPECT_EQ(1, ended());
    const std::string said =
        "zrrsEdit: client not authorized, permission denied.  Authorization code = 0, authorization status = ";
    EXPECT_NE(std::string::npos, qztest::readFile(errFile()).find(said)) << qztest::readFile(errFile());
    EXPECT_NE(std::string::npos, qztest::readFile(kLog).find(said));
}

}  // namespace
