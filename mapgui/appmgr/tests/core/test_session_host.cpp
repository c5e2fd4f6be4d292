// The host a started command is told to call back, as the listener's
// advertisement sets it: the official name the host lookup gives for this
// host, or no variable at all when the lookup does not know the host, even
// if the program itself inherited one. The port is there either way. A
// program of its own: the host lookup keeps the first answer it gets for
// this host, so no earlier test may have asked before the hosts file below
// is in place.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "CoreStage.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "qztest.h"
#include "require.h"

namespace {

const Widget kNoWindow = reinterpret_cast<Widget>(-1);

std::map<std::string, std::string> environmentIn(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> vars;
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return vars;
}

class SessionHost : public corestage::Stage {};

TEST_F(SessionHost, AStartedCommandLearnsTheOfficialNameOrNoHostAtAll) {
    char name[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(0, gethostname(name, sizeof name - 1));
    const std::string host = name;
    QZTEST_REQUIRE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"), "a private /etc/nsswitch.conf",
                   "the bind mount was refused");
    struct Case {
        const char* name;
        std::string hosts;
        const char* expected;  // null: no variable
    } cases[] = {
        {"known under another official name", "127.0.0.1 localhost\n192.0.2.10 qzmap.example " + host + "\n",
         "qzmap.example"},
        {"not known", "127.0.0.1 localhost\n192.0.2.20 other.example\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", c.hosts));
        setenv("ZRSessionHostname", "inherited.example", 1);
        // A fresh manager advertises anew at its first start.
        delete manager;
        manager = new AppManager;
        Command* cmd = corestage::makeCommand(corestage::makeApp("Host"), "env > /tmp/hostenv", 0);
        unlink("/tmp/hostenv");
        ASSERT_NE(nullptr, manager->startCommand(cmd, nullptr, nullptr, nullptr, nullptr, kNoWindow));
        ASSERT_TRUE(corestage::pumpUntil([&] { return cmd->instances->size() == 0; }, 10000));
        std::map<std::string, std::string> vars = environmentIn("/tmp/hostenv");
        ASSERT_FALSE(vars.empty());
        if (c.expected) {
            EXPECT_EQ(c.expected, vars["ZRSessionHostname"]);
        } else {
            EXPECT_EQ(0u, vars.count("ZRSessionHostname")) << vars["ZRSessionHostname"];
        }
        ASSERT_NE(nullptr, getenv("QZwSessionLoc"));
        EXPECT_EQ(getenv("QZwSessionLoc"), vars["QZwSessionLoc"]);
    }
    unsetenv("ZRSessionHostname");
}

}  // namespace
