// StateShift on the object database: the history shifts by one, gaps stay,
// sources are names, dotted addresses or one number (names from a private
// /etc/hosts), an unknown node changes nothing, and a write that fails
// midway leaves the history as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"

namespace {

const char* const kStats[] = {"CorrStat1", "CorrStat2", "CorrStat3", "CorrStat4", "CorrStat5"};

// "a,b,-,d,e|1": the five states ("-" no value) and IsCorrelate.
std::string history_(const char* name) {
    QZwObjectId id = QZwDbHostnameToObjectId(name);
    std::string s;
    for (int i = 0; i < 5; ++i) {
        char* v = QZwDbGetFieldStringValue(id, QZwDbFieldNameToFieldId(kStats[i]));
        s += (i ? "," : "") + std::string(v ? v : "-");
        free(v);
    }
    return s + "|" + std::to_string(QZwDbGetFieldBooleanValue(id, QZwDbFieldNameToFieldId("IsCorrelate")));
}

class StateShift : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/databases", "/usr/QZ/fields"}) mkdir(d, 0755);
        ASSERT_TRUE(qztest::openObjectDatabase());
        for (const std::string& f : {std::string(QZ_BASE_FIELDS), std::string(CORR_FIELDS)}) {
            qztest::RunResult r =
                qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default", f});
            ASSERT_EQ(r.exitCode(), 0) << f << ": " << r.err;
        }
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.0.0.1 router7 r7alias\n"
                                                      "10.0.0.2 7router\n"));
        for (const char* name : {"router7", "7router", "10.9.9.9"}) ASSERT_NE(QZwDbCreateObjectByHostname(name), 0u);
    }

    static QZwObjectId node(const char* name) { return QZwDbHostnameToObjectId(name); }

    static void setHistory(const char* name, const std::vector<const char*>& values) {
        QZwObjectId id = node(name);
        for (int i = 0; i < 5; ++i) {
            QZwFieldId f = QZwDbFieldNameToFieldId(kStats[i]);
            if (i < static_cast<int>(values.size()) && values[i])
                ASSERT_EQ(QZwDbSetFieldStringValue(id, f, values[i]), 0);
            else
                QZwDbUnsetFieldValue(id, f);
        }
    }

    static std::string history(const char* name) { return history_(name); }

    static qztest::RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {qztest::binPath("StateShift")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv);
    }
};

struct Case {
    const char* node;
    std::vector<const char*> before;
    std::vector<std::string> args;
    int status;
    const char* after;
};

TEST_F(StateShift, HistoryShiftsForEverySourceForm) {
    const Case cases[] = {
        {"router7", {"a", "b", "c", "d", "e"}, {"router7", "x"}, 0, "x,a,b,c,d|1"},
        {"router7", {"a", nullptr, "c"}, {"router7", "x"}, 0, "x,a,c,c,-|1"},
        {"router7", {}, {"10.0.0.1", "up", "ignored"}, 0, "up,-,-,-,-|1"},
        {"router7", {"old"}, {"167772161", "num"}, 0, "num,old,-,-,-|1"},  // 10.0.0.1 as one number
        {"7router", {}, {"7router", "named"}, 0, "named,-,-,-,-|1"},        // digits first: still a name
        {"10.9.9.9", {}, {"10.9.9.9", "bare"}, 0, "bare,-,-,-,-|1"},        // no name: the address itself
        {"router7", {"a"}, {"router7"}, 0, "a,-,-,-,-|0"},                   // no state: only looked up
    };
    for (const Case& c : cases) {
        setHistory(c.node, c.before);
        QZwDbSetFieldBooleanValue(node(c.node), QZwDbFieldNameToFieldId("IsCorrelate"), 0);
        qztest::RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode(), c.status) << c.args[0] << ": " << r.out;
        EXPECT_EQ(history(c.node), c.after) << c.args[0];
    }
}

TEST_F(StateShift, UnknownNodesAndMissingArguments) {
    setHistory("router7", {"a"});
    qztest::RunResult r = run({"nosuchhost", "x"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.out.find("agentAddr is nosuchhost"), std::string::npos) << r.out;
    std::string longName(5000, 'h');
    r = run({longName, "x"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.out.find("agentAddr is " + longName), std::string::npos);
    r = run({});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.out.find("StateShift::No Oid Source identified"), std::string::npos) << r.out;
    r = run({"-x"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, "usage: StateShift source [state]\n");
    EXPECT_EQ(history("router7"), "a,-,-,-,-|0");
}

TEST_F(StateShift, AFailingWriteLeavesTheHistoryWhole) {
    setHistory("router7", {"a", "b", "c", "d", "e"});
    // The third write (b into CorrStat3) is refused by the database itself,
    // after CorrStat5 and CorrStat4 were written.
    QZwFieldId f3 = QZwDbFieldNameToFieldId("CorrStat3");
    std::string sql = "CREATE TRIGGER refuse_b BEFORE INSERT ON vals WHEN NEW.field_id = " + std::to_string(f3) +
                      " AND NEW.sval = 'b' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                      "CREATE TRIGGER refuse_b2 BEFORE UPDATE ON vals WHEN NEW.field_id = " +
                      std::to_string(f3) + " AND NEW.sval = 'b' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    qztest::RunResult t = qztest::runProgram({"/usr/bin/sqlite3", "/usr/QZ/databases/default/objects.db", sql});
    ASSERT_EQ(t.exitCode(), 0) << t.err;
    qztest::RunResult r = run({"router7", "x"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_NE(r.out.find("StateShift::QZwDbSetField corrstat3 Failed"), std::string::npos) << r.out;
    EXPECT_EQ(history("router7"), "a,b,c,d,e|0");
}

}  // namespace

namespace {

// A rule set whose action runs StateShift: a trap through trapd, zrcorrd and
// actionsvr moves the node's history. (The set-state node that passes the
// event's agent comes with the correlation actions; the action here names
// the node itself.)
// An action node naming StateShift, and the set-state node itself: both
// shift the history of the trap's node.
const char kActionRuleSet[] =
    "R RuleSet E\n"
    "state 0\n"
    "E Enterprise A\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "A Action\n"
    "\"StateShift router7 critical\" shift\n";
const char kSetStateRuleSet[] =
    "R RuleSet E\n"
    "state 0\n"
    "E Enterprise S\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "S SetState\n"
    "\"Set Corr State\" \"\" 0 critical 1 \"\"\n";

// trapd, actionsvr and zrcorrd running the rule set, and one trap from
// 10.0.0.1 (router7) sent with snmptrap; its first binding, which the
// set-state node reads the node from, names the same address.
void runOnOneTrap(const char* ruleSet) {
    for (const char* d : {"/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets", "/usr/QZ/sockets",
                          "/usr/QZ/log", "/usr/QZ/pids"})
        mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    qztest::writeFile("/usr/QZ/conf/rulesets/state.rs", ruleSet, 0644);
    uint16_t port = qztest::freeLoopbackPort();
    pid_t trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(port), "-b", "127.0.0.1", "-t", "0"});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/trapd.socket", 20000));
    pid_t actionsvr = qztest::startProgram({qztest::binPath("actionsvr")});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/actionsvr.socket", 20000));
    pid_t zrcorrd = qztest::startProgram({qztest::binPath("zrcorrd")});
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("reading traps from trapd") != std::string::npos; },
        20000));
    auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port),
                                 "1.3.6.1.4.1.4242", "10.0.0.1", "6", "1", "0", ".1.3.6.1.4.1.4242.1", "s",
                                 "10.0.0.1"},
                                "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_TRUE(qztest::eventually([] { return history_("router7") == "critical,normal,-,-,-|1"; }, 20000))
        << history_("router7") << "\n" << qztest::readFile("/usr/QZ/log/actionsvr.log")
        << qztest::readFile("/usr/QZ/log/zrcorrd.alog");
    for (pid_t p : {zrcorrd, actionsvr, trapd}) qztest::stopProgram(p);
}

TEST_F(StateShift, RunByTheActionServerFromARuleSet) {
    setHistory("router7", {"normal"});
    runOnOneTrap(kActionRuleSet);
}

TEST_F(StateShift, TheSetStateNodeShiftsTheTrapsNode) {
    setHistory("router7", {"normal"});
    runOnOneTrap(kSetStateRuleSet);
}

}  // namespace
