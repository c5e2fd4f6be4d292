// lasttrap's exit status names the step that failed: against a stand-in
// postmaster that answers the open, and the control request as each case
// needs, each failing step in turn.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <string>
#include <thread>

#include "fake_pmd.h"
#include "qztest.h"

namespace {

using pmtest::FakePmd;

struct Step {
    const char* what;
    // Lays out the stand-in (null: no postmaster at all) and the resolver.
    // The helper thread, when it starts one, is joined before the stand-in goes.
    std::function<void(FakePmd&, std::thread&)> arrange;
    bool postmaster;
    bool noAddress;
    int code;
    const char* err;
};

TEST(LasttrapSteps, EachFailingStepItsExit) {
    const Step steps[] = {
        {"a bad command line", nullptr, false, false, 255, "lasttrap: -l <local address>\n"},
        {"no postmaster", nullptr, false, false, 254, "Can't Open to Postmaster\n"},
        {"the control request refused",
         [](FakePmd& p, std::thread&) { p.queueControlAnswer(pmtest::controlRsp(0x4002, 2, -3)); }, true, false, 253,
         "Can't perform control on Postmaster\n"},
        {"the postmaster gone before the event report",
         [](FakePmd& p, std::thread& helper) {
             // Answered once the request is there, with the postmaster's end
             // closed for reading: the report that follows finds nobody.
             helper = std::thread([&p] {
                 if (!p.waitSeen(2)) return;
                 ::shutdown(p.serverFd(0), SHUT_RD);
                 p.push(0, pmtest::controlRsp(0x4002, 2, 0));
             });
         },
         true, false, 251, "id = "},
        {"a host without an IPv4 address",
         [](FakePmd& p, std::thread&) { p.queueControlAnswer(pmtest::controlRsp(0x4002, 2, 0)); }, true, true, 255,
         " has no IPv4 address\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        std::unique_ptr<FakePmd> pmd;
        std::thread helper;
        if (s.postmaster) {
            pmd = std::make_unique<FakePmd>();
            pmd->setDefaultOpenAnswers(pmtest::openAnswers(4));
            s.arrange(*pmd, helper);
        } else {
            // Nowhere: no socket answers there.
            setenv("PSOCKPATH", (qztest::makeTempDir("nopmd") + "/none").c_str(), 1);
        }
        if (s.noAddress) {
            // The host's name is in no file and there is nothing else to ask.
            ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
            ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n"));
        }
        std::vector<std::string> argv = {qztest::binPath("lasttrap")};
        if (std::string(s.what) != "a bad command line") argv.insert(argv.end(), {"-l", "7"});
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(r.exitCode(), s.code) << r.err;
        EXPECT_NE(r.err.find(s.err), std::string::npos) << r.err;
        if (helper.joinable()) helper.join();
        pmd.reset();
        unsetenv("PSOCKPATH");
    }
}

}  // namespace
