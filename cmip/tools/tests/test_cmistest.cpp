// cmistest as a program through the running pmd against a test agent (a
// process of its own on the CMIS primitives that answers every operation,
// gives scoped gets linked replies and sends an event report when an
// action of type 99 asks for one): every script code, the printouts against
// a golden file with times and ids normalised, the summary file, option
// errors, no postmaster, and an agent that never answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "svc_fixture.h"
#include "script_bytes.h"

namespace {

using scriptbytes::s16;
using scriptbytes::s32;
using scriptbytes::oid;
using scriptbytes::octets;

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Vector;

// class 1.2.124.360501.3.13, instance {1.3.6.1.2.1.1.5 = "router1"}
std::string object() {
    // The class takes 2 + 6 * 4 = 26 bytes, the two numbers 4, the attribute identifier 2 + 8 * 4
    // = 34 and the value 2 + 2 + 7 = 11, so an object is 75 bytes long.
    return oid({1, 2, 124, 360501, 3, 13}) + s16(1) + s16(1) + oid({1, 3, 6, 1, 2, 1, 1, 5}) + octets("router1");
}

// The agent's answers.
int agent(int32_t bind, QZcRcvHandle sd) {
    // The same attribute goes into each get, set and create reply, so the printouts can be
    // compared with a golden file. The identifier is sysUpTime of MIB-II, hence a value in ticks.
    QZcOIdType arcs[] = {1, 3, 6, 1, 2, 1, 1, 3};
    QZcAttribute up{};
    up.attributeId.t = QZC_GLOBAL_FORM;
    up.attributeId.u.globalForm = {8, arcs};
    up.attributeValue.t = QZC_VAL_OS;
    up.attributeValue.u.os.t = QZC_OS_TICKS;
    up.attributeValue.u.os.u.ticks = 4242;
    QZcAttrList list{};
    list.n = 1;
    list.v[0] = &up;
    // A fixed time, not the clock, for the same reason.
    QZcGenTime t{0, 0, 12, 1, 0, 2027, 0, 0, 0, 1};
    for (;;) {
        Received r = svctest::receive(sd);
        // The end of the connection is the normal way out, with status 0. The other return values
        // each name one primitive that failed.
        if (r.rc <= 0) return 0;
        // Decoded structures live in this storage for one round of the loop, so every answer that
        // refers to them is sent within the round.
        Decode d;
        QZcObject* o = nullptr;
        bool confirmed = false;
        int id = r.cntl.u.msg.req_id;
        switch (r.cntl.u.msg.fu_type) {
            case QZC_FU_GET: {
                Vector in;
                // A null entry asks the decoder to fill in item 17, the scope. It is still null
                // afterwards when the get has no scope.
                in.add(17, nullptr);
                if (QZcGetInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, in.vv()) < 0) return 1;
                if (in.at<QZcScope>(17)) {
                    // Two linked replies before the last.
                    for (int32_t k = 1; k <= 2; k++) {
                        Vector rsp;
                        // Item 25, the number of the linked reply, is what sets these apart from
                        // the last reply, which goes out without it.
                        rsp.add(25, &k).add(26, o).add(7, &t).add(6, &list);
                        if (QZcGetRsp(bind, id, rsp.vv()) != 0) return 2;
                    }
                }
                Vector rsp;
                rsp.add(26, o).add(7, &t).add(6, &list);
                if (QZcGetRsp(bind, id, rsp.vv()) != 0) return 3;
                break;
            }
            case QZC_FU_SET: {
                QZcModList* mods = nullptr;
                Vector in;
                if (QZcSetInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, &confirmed, &mods, in.vv()) < 0) return 4;
                // An unconfirmed request is carried out without an answer; the action and event
                // cases do the same.
                if (!confirmed) break;
                Vector rsp;
                rsp.add(26, o).add(7, &t).add(6, &list);
                if (QZcSetRsp(bind, id, rsp.vv()) != 0) return 5;
                break;
            }
            case QZC_FU_ACTION: {
                QZcActionType* type = nullptr;
                Vector in;
                if (QZcActionInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, &confirmed, &type, in.vv()) < 0) return 6;
                // The event goes back to the address the action came from, and before the test for
                // confirmation, so an unconfirmed action of this type brings an event too.
                if (type && type->t == QZC_LOCAL_FORM && type->u.localForm == 99) {
                    QZcEventType et{};
                    et.t = QZC_LOCAL_FORM;
                    et.u.localForm = 7;
                    Vector ev;
                    ev.add(22, &r.cntl.u.msg.addr).add(11, &t);
                    QZcRcvHandle h;
                    int32_t st;
                    if (QZcEventReq(bind, o, 0, &et, nullptr, ev.vv(), &h, &st) < 0) return 7;
                }
                if (!confirmed) break;
                // The encoding of INTEGER 0.
                unsigned char done[] = {0x02, 0x01, 0x00};
                QZcAnyType reply{1, 3, done};
                Vector rsp;
                rsp.add(4, type).add(3, &reply).add(7, &t).add(26, o);
                if (QZcActionRsp(bind, id, rsp.vv()) != 0) return 8;
                break;
            }
            case QZC_FU_CREATE: {
                QZcCreateObject* co = nullptr;
                Vector in;
                if (QZcCreateInd(r.msg.data(), &r.cntl, d.p(), kRoom, &co, in.vv()) < 0) return 9;
                // A create indication gives class and instance separately and not as an object, so
                // the object for the reply is put together here.
                QZcObject made{co->oc, co->oi};
                Vector rsp;
                rsp.add(26, &made).add(7, &t).add(6, &list);
                if (QZcCreateRsp(bind, id, rsp.vv()) != 0) return 10;
                break;
            }
            case QZC_FU_DELETE: {
                Vector in;
                if (QZcDeleteInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, in.vv()) < 0) return 11;
                Vector rsp;
                // The only reply without the attribute list besides those to actions and events.
                rsp.add(26, o).add(7, &t);
                if (QZcDeleteRsp(bind, id, rsp.vv()) != 0) return 12;
                break;
            }
            case QZC_FU_EVENT: {
                QZcEventType* et = nullptr;
                Vector in;
                if (QZcEventInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, &confirmed, &et, in.vv()) < 0) return 13;
                if (!confirmed) break;
                Vector rsp;
                rsp.add(26, o).add(12, et).add(7, &t);
                if (QZcEventRsp(bind, id, rsp.vv()) != 0) return 14;
                break;
            }
            default: break;
        }
    }
}

// An agent that takes everything and answers nothing.
int silent(int32_t, QZcRcvHandle sd) {
    // Messages are still taken in, so the sender sees a living partner; the loop ends only with
    // the connection.
    for (;;)
        if (svctest::receive(sd).rc <= 0) return 0;
}

std::string normalised(std::string s) {
    s = std::regex_replace(s, std::regex("BIND ID:  [0-9]+"), "BIND ID:  N");
    s = std::regex_replace(s, std::regex("REQUEST ID:  [0-9]+"), "REQUEST ID:  N");
    // Comes before the last rule, so that a time with six decimals becomes T even at the end of a
    // line: "\t1.123456\n" turns into "\tT\n", while "\t0.25\n" is left for the next rule and
    // turns into "\tF\n".
    s = std::regex_replace(s, std::regex("([ \t])[0-9]+\\.[0-9]{6}"), "$1T");
    s = std::regex_replace(s, std::regex("\t-?[0-9]+\\.[0-9]+\n"), "\tF\n");
    return s;
}

class Cmistest : public svctest::WithPmd {
protected:
    qztest::RunResult run(const std::vector<std::string>& args, const std::string& script) {
        std::vector<std::string> argv = {qztest::binPath("cmistest")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, script);
    }
    void golden(const std::string& name, const std::string& got) {
        const std::string path = std::string(QZE_GOLDEN_DIR) + "/" + name;
        // With the variable set the file is written first and then read back, so the comparison
        // cannot notice a wrong printout; the changed file has to be looked at.
        if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(path, got);
        EXPECT_EQ(got, qztest::readFile(path)) << "golden " << path << " (QZE_UPDATE_GOLDEN=1 rewrites it)";
    }
};

TEST_F(Cmistest, EveryScriptCodeAgainstTheAgent) {
    svctest::Agent a = svctest::spawn("cmistest-agent", agent);
    ASSERT_GT(a.bind, 0) << log();
    // A process for the kill operation, stopped by the signal it is sent.
    pid_t target = fork();
    if (target == 0) {
        pause();
        // Leaves without running the exit handlers inherited from the test process.
        _exit(0);
    }
    // The object as most operations name it, after code 205. Create and the operation with code
    // 106 put 207 before it instead.
    const std::string obj = s16(205) + object();
    std::string script;
    script += s16(104) + obj + s16(203) + s16(306) + s32(1) + s32(1) + s16(301) + s16(202);  // scoped get
    // A single negative arc stands for a local identifier: -9 here is local number 9, just as the
    // -99 below reaches the agent as local type 99.
    script += s16(105) + obj + s16(206) + s16(1) + s16(2) + oid({-9}) + s16(401) + s32(5) + s16(202);  // set
    // 208 followed by 0 makes the set unconfirmed, so the agent sends no reply to it.
    script += s16(105) + obj + s16(208) + s16(0) + s16(206) + s16(0) + s16(202);  // unconfirmed set
    script += s16(101) + obj + s16(210) + oid({-99}) + s16(202);  // action asking for an event
    // Has to follow the action, since the agent sends the event only when that one reaches it.
    script += s16(108);  // which arrives here
    script += s16(102) + s16(207) + object() + s16(202);  // create
    script += s16(103) + obj + s16(202);  // delete
    script += s16(106) + s16(207) + object() + s16(208) + s16(1) + s16(209) + s16(702) + s32(3) + s16(202);
    // The signal for the process given with -p, two more codes, and 100, which ends the script.
    script += s16(107) + s32(SIGTERM) + s16(115) + s32(0) + s16(999) + s16(100);
    script += s16(104) + obj + s16(202);  // after the end: never sent
    const std::string dir = qztest::makeTempDir("cmistest");
    const std::string summary = dir + "/summary";
    qztest::RunResult r = run({"-d", std::to_string(a.bind), "-u", "2", "-c", "2", "-p", std::to_string(target), "-t", summary}, script);
    EXPECT_EQ(r.exitCode(), 0) << r.err << r.out << log();
    // The target is a child of this test, so it is waited for here, which also collects its
    // status.
    int st = qztest::waitExit(target, 20000);
    ASSERT_GE(st, 0);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
    // The agent answered everything and is still there.
    EXPECT_TRUE(qztest::processAlive(a.pid)) << "agent ended with " << a.status();
    golden("cmistest_all.txt", normalised(r.out));
    // Gets and events were timed, sets too; the blocks come events, gets, sets.
    std::string s = normalised(qztest::readFile(summary));
    golden("cmistest_summary.txt", s);
    EXPECT_LT(s.find("Event Requests"), s.find("Get Requests"));
    EXPECT_LT(s.find("Get Requests"), s.find("Set Requests"));
}

TEST_F(Cmistest, SavedInstancesAreDeletedAtTheEnd) {
    svctest::Agent a = svctest::spawn("cmistest-agent", agent);
    ASSERT_GT(a.bind, 0) << log();
    // The script has no code 103, so a delete reply in the output can only come from the clean-up
    // that -i asks for.
    std::string script = s16(102) + s16(207) + object() + s16(202) + s16(100);
    qztest::RunResult r = run({"-i", "-d", std::to_string(a.bind), "-u", "2"}, script);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_NE(r.out.find("COMMAND:  QZcCreateRsp"), std::string::npos) << r.out;
    // The created object was deleted without a delete in the script.
    EXPECT_NE(r.out.find("COMMAND:  QZcDeleteRsp"), std::string::npos) << r.out;
}

TEST_F(Cmistest, ReceiveEventsAlsoAndContinuousReception) {
    svctest::Agent a = svctest::spawn("cmistest-agent", agent);
    ASSERT_GT(a.bind, 0) << log();
    // Two actions asking for events; -e 1 after the script takes what is left.
    std::string act = s16(101) + s16(205) + object() + s16(208) + s16(0) + s16(210) + oid({-99}) + s16(202);
    // Both actions are unconfirmed and the script has no code 108, so their events are still to be
    // received when the script ends.
    std::string script = act + act + s16(100);
    qztest::RunResult r = run({"-d", std::to_string(a.bind), "-u", "2", "-e", "1", "-y", "-w", "-l", "1"}, script);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    // The 1 given with -e shows up again in the report.
    EXPECT_NE(r.out.find("Maximum Events Received: \t\t       1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tTotal Select Wait: \t\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("EVENT TYPE (local integer): 7"), std::string::npos) << r.out;
}

TEST_F(Cmistest, AnAgentThatNeverAnswersEndsTheDrain) {
    svctest::Agent a = svctest::spawn("cmistest-silent", silent);
    ASSERT_GT(a.bind, 0) << log();
    // The operation asks for confirmation, and the silent agent never gives it. There is no code
    // 100 either: the script just stops.
    std::string script = s16(106) + s16(207) + object() + s16(208) + s16(1) + s16(209) + s16(702) + s32(4) + s16(202);
    const std::string dir = qztest::makeTempDir("cmistest");
    qztest::RunResult r = run({"-d", std::to_string(a.bind), "-u", "1", "-t", dir + "/s"}, script);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    const std::string summary = qztest::readFile(dir + "/s");
    // The missing answer is counted as one time-out and does not make the run fail; the exit
    // status above is 0.
    EXPECT_NE(summary.find("\tTotal Timeouts: \t       1\n"), std::string::npos) << summary << r.out;
}

TEST_F(Cmistest, OptionErrors) {
    const std::string dir = qztest::makeTempDir("cmistest");
    // The link points at a file that does not exist, so opening the summary through it would
    // create that file.
    symlink((dir + "/elsewhere").c_str(), (dir + "/link").c_str());
    struct Case {
        std::vector<std::string> args;
        const char* out;
        const char* err;
    };
    // An empty output column is not compared, and an empty error text is found in any output, so
    // the row with the link checks only the exit status. The values of 64 and 256 letters for -s
    // and -n are refused with the usage line.
    const Case cases[] = {
        {{"-c", "0"}, "cmistest: command_count must be greater than 0\n", ""},
        {{"-e", "0"}, "cmistest: esm_max_events must be greater than 0\n", ""},
        {{"-l", "x"}, "Events per time period must be greater than 0\n", ""},
        {{"-t", "/nonexistent/dir/s"}, "cmistest: could not open /nonexistent/dir/s\n", ""},
        {{"-t", dir + "/link"}, "", ""},
        {{"-x"}, "", "Usage: cmistest "},
        {{"-s", std::string(64, 'a')}, "", "Usage: cmistest "},
        {{"-n", std::string(256, 'a')}, "", "Usage: cmistest "},
        {{"extra"}, "", "Usage: cmistest "},
    };
    for (const Case& c : cases) {
        qztest::RunResult r = run(c.args, "");
        // All option errors share this status, which keeps them apart from the 200 of a missing
        // postmaster.
        EXPECT_EQ(r.exitCode(), 255) << c.args[0];
        if (*c.out) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The link was not followed.
    EXPECT_FALSE(qztest::readFile(dir + "/elsewhere").size() > 0);
    // Needed besides the check before it, since a file created but left empty would pass that one.
    EXPECT_NE(access((dir + "/elsewhere").c_str(), F_OK), 0);
}

// Uses no fixture, so no pmd is started. The exit status is the number of the message printed,
// 200.
TEST(CmistestAlone, NoPostmaster) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("cmistest")}, "");
    EXPECT_EQ(r.exitCode(), 200) << r.out << r.err;
    EXPECT_NE(r.out.find("Cannot open connection with Communications Services.  (QZe 200)"), std::string::npos) << r.out;
}

}  // namespace
