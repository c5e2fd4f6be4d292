// actionsvr: action lines split into a program and its words, the event's
// fields as its environment; the daemon run for real, asked over its socket
// by the engine's sender as root and as another user.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actiondnode.h"
#include "actionfields.h"
#include "actionline.h"
#include "actionsvr_log.h"
#include "esemessage.h"
#include "qztest.h"
#include "require.h"

namespace {

TEST(ActionLine, WordsAndFields) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::vector<std::string> env;  // after PATH
        const char* error;
    };
    const Case cases[] = {
        {"prog a  b", {"prog", "a", "b"}, {}, ""},
        {"prog \"a b\" c\"d e\"f", {"prog", "a b", "cd ef"}, {}, ""},
        {"prog \"\"", {"prog", ""}, {}, ""},
        {"prog ~1999/05/03 14:05:09~1.3.6~6~7~10.1.2.3~0~public~v1~~v3",
         {"prog"},
         {"ZRT=1999/05/03 14:05:09", "ZRE=1.3.6", "ZRG=6", "ZRS=7", "ZRA=10.1.2.3", "ZRC=public", "ZRATTR_1=v1",
          "ZRATTR_2=", "ZRATTR_3=v3"},
         ""},
        {"prog~$(x)~`y`", {"prog"}, {"ZRT=$(x)", "ZRE=`y`"}, ""},
        {"prog \"open", {}, {}, "a double quote is not closed"},
        {"   ~x", {}, {}, "no program is named"},
        {"", {}, {}, "no program is named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ActionRequest r = parseActionLine(c.line);
        EXPECT_EQ(c.error, r.error);
        if (*c.error) continue;
        EXPECT_EQ(c.words, r.words);
        ASSERT_FALSE(r.env.empty());
        EXPECT_EQ("PATH=/usr/QZ/bin:/usr/bin:/bin", r.env[0]);
        EXPECT_EQ(c.env, std::vector<std::string>(r.env.begin() + 1, r.env.end()));
    }
    // The agent as the engine gives it, its address's number, reaches the
    // program dotted; a field that is not such a number stays as it came.
    in_addr agent{};
    ASSERT_EQ(1, inet_pton(AF_INET, "10.77.0.2", &agent));
    const std::string raw = std::to_string(agent.s_addr);
    const std::pair<std::string, std::string> agents[] = {
        {raw, "10.77.0.2"},           {"0", "0.0.0.0"},       {"10.1.2.3", "10.1.2.3"},
        {"4294967296", "4294967296"}, {"edge3", "edge3"},     {"", ""},
        {"-1", "-1"},                 {"12345678901", "12345678901"},
    };
    for (const auto& [given, shown] : agents) {
        SCOPED_TRACE(given);
        const ActionRequest r = parseActionLine("prog ~t~1.3.6~6~7~" + given + "~0~public");
        EXPECT_EQ(std::vector<std::string>({"PATH=/usr/QZ/bin:/usr/bin:/bin", "ZRT=t", "ZRE=1.3.6", "ZRG=6", "ZRS=7",
                                            "ZRA=" + shown, "ZRC=public"}),
                  r.env);
    }
    // Who asks, and the line but for its date and time.
    struct Asker {
        std::string line, command, node, repeatForm;
    };
    const Asker askers[] = {
        {"page -c x ~1999/05/03 14:05:09~1.3.6~2~0~10.1.2.3~77~public~eth0", "page -c x ", "10.1.2.3",
         "page -c x ~1.3.6~2~0~10.1.2.3~77~public~eth0"},
        {"page~t~e~2~0~" + raw, "page", "10.77.0.2", "page~e~2~0~" + raw},
        {"page ~t~e~2", "page ", "", "page ~e~2"},
        {"page", "page", "", "page"},
    };
    for (const Asker& a : askers) {
        SCOPED_TRACE(a.line);
        const ActionRequest r = parseActionLine(a.line);
        EXPECT_EQ(a.command, r.command);
        EXPECT_EQ(a.node, r.node);
        EXPECT_EQ(a.repeatForm, r.repeatForm);
    }
    EXPECT_EQ(parseActionLine("page ~1999/05/03 14:05:09~e~2~0~10.1.2.3~77~c").repeatForm,
              parseActionLine("page ~1999/05/03 14:05:10~e~2~0~10.1.2.3~77~c").repeatForm);
    EXPECT_NE(parseActionLine("page ~t~e~2~0~10.1.2.3~77~c").repeatForm,
              parseActionLine("page ~t~e~2~0~10.1.2.3~78~c").repeatForm);

    EXPECT_EQ("/bin/sh", findProgram("/bin/sh"));
    EXPECT_EQ("", findProgram("./sh"));
    EXPECT_EQ("", findProgram("no-such-program-here"));
    EXPECT_NE("", findProgram("true"));
}

// The escapes of a field: "~", "%" and NUL come back, and a line an older
// sender wrote without them reads as it always did, a lone "%" included.
TEST(ActionLine, EscapedFieldsComeBackWhole) {
    struct Case {
        std::string line;
        std::vector<std::string> env;  // after PATH
    };
    const Case cases[] = {
        {"p ~t~e~6~1~a~0~pub%7Elic~x%7Ey~z",
         {"ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1", "ZRA=a", "ZRC=pub~lic", "ZRATTR_1=x~y", "ZRATTR_2=z"}},
        {"p ~t~e~6~1~a~0~c~100%25~%257E~%7e",
         {"ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1", "ZRA=a", "ZRC=c", "ZRATTR_1=100%", "ZRATTR_2=%7E", "ZRATTR_3=%7e"}},
        {"p ~t~e~6~1~a~0~c~a%00b~%", {"ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1", "ZRA=a", "ZRC=c",
                                      std::string("ZRATTR_1=a\0b", 12), "ZRATTR_2=%"}},
        // Older lines: "%" before anything but the three escapes stays.
        {"p ~t~e~6~1~a~0~c~50% of~%41%2~%7", {"ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1", "ZRA=a", "ZRC=c",
                                              "ZRATTR_1=50% of", "ZRATTR_2=%41%2", "ZRATTR_3=%7"}},
        {"p ~t~e~6~1~a~0~c~\t\r\n\"'\x80\xa5 $x~", {"ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1", "ZRA=a", "ZRC=c",
                                                 "ZRATTR_1=\t\r\n\"'\x80\xa5 $x", "ZRATTR_2="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ActionRequest r = parseActionLine(c.line);
        ASSERT_EQ("", r.error);
        ASSERT_FALSE(r.env.empty());
        EXPECT_EQ(c.env, std::vector<std::string>(r.env.begin() + 1, r.env.end()));
    }
    // Any bytes at all, escaped as the engine writes them, read back the same.
    std::string every;
    for (int b = 0; b < 256; ++b) every += char(b);
    const std::string texts[] = {every, "~", "%", "%%7E~", std::string(1, '\0'), "", "pub~lic", "%7E%25%00"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        const std::string f = actionfields::escaped(t);
        EXPECT_EQ(std::string::npos, f.find('~'));
        EXPECT_EQ(std::string::npos, f.find('\0'));
        const ActionRequest r = parseActionLine("p ~t~e~6~1~a~0~" + f + "~" + f + "~end");
        // PATH, ZRT, ZRE, ZRG, ZRS, ZRA, ZRC, ZRATTR_1, ZRATTR_2.
        ASSERT_EQ(9u, r.env.size());
        EXPECT_EQ("ZRC=" + t, r.env[6]);
        EXPECT_EQ("ZRATTR_1=" + t, r.env[7]);
        EXPECT_EQ("ZRATTR_2=end", r.env[8]);
    }
}

// A request as the socket gives it: the short and the long form, the
// program's environment entries, and what is no request.
std::string request(int form, const std::string& line, const std::vector<std::string>& entries = {},
                    int id = actionfields::kRequest) {
    _ESEMsg m(id);
    std::string text = line;
    char* chars = &text[0];
    const EseBlock block{int32_t(text.size()), chars};
    std::vector<std::string> held = entries;
    std::vector<char*> list;
    for (std::string& e : held) list.push_back(&e[0]);
    list.push_back(nullptr);
    char** start = list.data();
    m.setIntParameter(&form, 0);
    if (form == actionfields::kLongForm)
        m.setBlockParameter(&block, 0);
    else
        m.setStringParameter(&chars, 0);
    if (!entries.empty()) m.setStringListParameter(&start, 0);
    return m.wire();
}

TEST(ActionLine, RequestsInBothFormsWithTheirEntries) {
    const std::string line = "prog ~t~e~6~1~a~0~c~v%7Ew";
    const std::vector<std::string> fields = {"PATH=/usr/QZ/bin:/usr/bin:/bin", "ZRT=t", "ZRE=e", "ZRG=6", "ZRS=1",
                                             "ZRA=a", "ZRC=c", "ZRATTR_1=v~w"};
    // The line's head is 20 bytes: this one is as long as a line may be.
    const std::string maxLine = "prog ~t~e~6~1~a~0~c~" + std::string(actionfields::kMaxLine - 20, 'y');
    struct Case {
        const char* what;
        std::string bytes;
        RequestKind kind;
        std::string error;
        std::vector<std::string> env;
    };
    std::vector<std::string> withCommunity = fields;
    withCommunity.push_back("QZSNMP_COMMUNITY=pri vate~\"'");
    const Case cases[] = {
        {"short", request(1, line), RequestKind::Line, "", fields},
        {"long", request(2, line), RequestKind::Line, "", fields},
        {"with the community", request(1, line, {"QZSNMP_COMMUNITY=pri vate~\"'"}), RequestKind::Line, "",
         withCommunity},
        {"another entry", request(2, line, {"LD_PRELOAD=/tmp/x.so"}), RequestKind::Line,
         "its environment entry \"LD_PRELOAD\" is not one a program is given", {}},
        {"an entry without a value", request(1, line, {"QZSNMP_COMMUNITY"}), RequestKind::Line,
         "its environment entry \"QZSNMP_COMMUNITY\" is not one a program is given", {}},
        {"past the longest line", request(2, maxLine + "z"), RequestKind::Line,
         "a line of 65537 bytes is longer than 65536", {}},
        {"form 3", request(3, line), RequestKind::NoActionLine, "", {}},
        {"another message", request(1, line, {}, 5002), RequestKind::NoActionLine, "", {}},
        {"no message", "not a message at all", RequestKind::NoMessage, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionRequest r;
        ASSERT_EQ(c.kind, decodeActionRequest(c.bytes.data(), c.bytes.size(), &r));
        if (c.kind != RequestKind::Line) continue;
        EXPECT_EQ(c.error, r.error);
        if (c.error.empty()) {
            EXPECT_EQ(c.env, r.env);
        }
    }
    // The longest line the engine sends is read whole.
    ActionRequest r;
    const std::string whole = request(2, maxLine);
    ASSERT_EQ(RequestKind::Line, decodeActionRequest(whole.data(), whole.size(), &r));
    EXPECT_EQ("", r.error);
    EXPECT_EQ("ZRATTR_1=" + std::string(actionfields::kMaxLine - 20, 'y'), r.env.back());
}

const char kSocket[] = "/usr/QZ/sockets/actionsvr.socket";
const char* const kLog = actionsvrlog::kPath;

// Records its words and the event's variables, each between < >.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=/tmp/actrec/out\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRT ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2 PATH; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > $out.tmp && mv $out.tmp $out\n";

class ActionServer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/actrec"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/bin/qzrecord", kRecorder, 0755);
        unlink("/tmp/actrec/out");
        pid_ = qztest::startProgram({qztest::binPath("actionsvr")}, daemonEnv_);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
    }
    void TearDown() override {
        if (pid_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(pid_)));
        }
    }
    std::vector<std::string> daemonEnv_;
    pid_t pid_ = -1;
};

using actionsvrlog::countIn;

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool ended(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST_F(ActionServer, RunsTheProgramWithTrapTextsAsData) {
    const std::string hostile = "$(touch /tmp/pwned) `touch /tmp/pwned`; touch /tmp/pwned | cat \"'\n";
    sendActionServerCommand(("qzrecord \"two words\" secret-community ~1999/05/03 14:05:09~1.3.6.1.4.1.99~6~1~"
                             "10.1.2.3~0~public~" + hostile + "~b")
                                .c_str());
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
    EXPECT_EQ("<two words>\n<secret-community>\n"
              "ZRT=<1999/05/03 14:05:09>\nZRE=<1.3.6.1.4.1.99>\nZRG=<6>\nZRS=<1>\nZRA=<10.1.2.3>\nZRC=<public>\n"
              "ZRATTR_1=<" + hostile + ">\nZRATTR_2=<b>\nPATH=</usr/QZ/bin:/usr/bin:/bin>\n",
              qztest::readFile("/tmp/actrec/out"));
    EXPECT_NE(0, access("/tmp/pwned", F_OK));
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("/usr/QZ/bin/qzrecord (pid ") != std::string::npos &&
                    qztest::readFile(kLog).find("exited with status 0") != std::string::npos; },
        10000));
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("secret-community"));

    sendActionServerCommand("no-such-program ~x");
    sendActionServerCommand("qzrecord \"open");
    EXPECT_TRUE(qztest::eventually(
        [] {
            const std::string l = qztest::readFile(kLog);
            return l.find("no program no-such-program") != std::string::npos &&
                   l.find("a double quote is not closed") != std::string::npos;
        },
        10000));
}

TEST_F(ActionServer, OnlyRootIsServed) {
    unlink("/tmp/actrec/out");
    int status = qztest::inChild([] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 2;
        sendActionServerCommand("qzrecord nobody");
        return 0;
    });
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("uid 65534") != std::string::npos &&
                    qztest::readFile(kLog).find("refused: only root's are served") != std::string::npos; },
        10000));
    // Root's next request runs.
    sendActionServerCommand("qzrecord root");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
    EXPECT_EQ(0u, qztest::readFile("/tmp/actrec/out").find("<root>\n"));
}

// Leaves a child of its own behind in its process group, then waits for it.
const char kLinger[] =
    "#!/bin/sh\n"
    "sleep 100000 &\n"
    "echo $$ $! > /tmp/actrec/pids.tmp && mv /tmp/actrec/pids.tmp /tmp/actrec/pids\n"
    "wait\n";

class ActionServerShortLimit : public ActionServer {
protected:
    ActionServerShortLimit() { daemonEnv_ = {"ACTIONSVR_TIME_LIMIT_MS=300"}; }
};

TEST_F(ActionServerShortLimit, ProgramPastTheLimitIsKilledWithItsGroup) {
    qztest::writeFile("/usr/QZ/bin/qzlinger", kLinger, 0755);
    unlink("/tmp/actrec/pids");
    sendActionServerCommand("qzlinger");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/pids", F_OK) == 0; }, 10000));
    pid_t shell = 0, sleeper = 0;
    ASSERT_EQ(2, std::sscanf(qztest::readFile("/tmp/actrec/pids").c_str(), "%d %d", &shell, &sleeper));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::string l = qztest::readFile(kLog);
            return l.find("program of pid " + std::to_string(shell) +
                          " ran past 300 ms: its process group is killed") != std::string::npos &&
                   l.find("/usr/QZ/bin/qzlinger (pid " + std::to_string(shell) + ") ended by signal 9") !=
                       std::string::npos;
        },
        10000));
    // The grandchild went with the group, not only the program the daemon started.
    EXPECT_TRUE(qztest::eventually([&] { return ended(shell) && ended(sleeper); }, 10000));

    // A program that ends in time is not touched by its cancelled timer.
    sendActionServerCommand("qzrecord after");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
    EXPECT_TRUE(qztest::eventually(
        [] { return countIn(qztest::readFile(kLog), "exited with status 0") == 1; }, 10000));
    EXPECT_EQ(1u, countIn(qztest::readFile(kLog), "ran past"));
}

// Holds its slot until /tmp/actrec/go appears, then leaves a mark named
// after its node and its first binding.
const char kHold[] =
    "#!/bin/sh\n"
    "while [ ! -e /tmp/actrec/go ]; do sleep 0.05; done\n"
    ": > /tmp/actrec/done.$ZRA.$ZRATTR_1\n";

// A line of qzhold for the node, with its binding; `at` stands for the
// moment it was sent.
std::string holdLine(const std::string& node, const std::string& binding, const std::string& at = "1999/05/03 14:05:09") {
    return "qzhold ~" + at + "~1.3.6.1.4.1.4242~2~0~" + node + "~0~public~" + binding;
}

bool done(const std::string& node, const std::string& binding) {
    return access(("/tmp/actrec/done." + node + "." + binding).c_str(), F_OK) == 0;
}

std::vector<std::string> startedNodes() { return actionsvrlog::startedNodes("/usr/QZ/bin/qzhold"); }

class HeldSlots : public ActionServer {
protected:
    // Eight programs of a node of its own hold every slot.
    void holdAllSlots() {
        qztest::writeFile("/usr/QZ/bin/qzhold", kHold, 0755);
        unlink("/tmp/actrec/go");
        for (int i = 0; i < 8; ++i) sendActionServerCommand(holdLine("10.9.9.9", "busy" + std::to_string(i)).c_str());
        ASSERT_TRUE(qztest::eventually([] { return startedNodes().size() == 8; }, 20000));
    }
    void release() { qztest::writeFile("/tmp/actrec/go", "", 0644); }
};

// Per command and node: a full queue drops its oldest line, a repeat of a
// waiting line is not queued, the queues take turns, and each refusal is
// logged with its program and node, the first at once and the rest counted.
TEST_F(HeldSlots, QueuesPerNodeTakeTurns) {
    holdAllSlots();
    for (int i = 0; i < 20; ++i) sendActionServerCommand(holdLine("10.0.0.1", "a" + std::to_string(i)).c_str());
    sendActionServerCommand(holdLine("10.0.0.2", "b0").c_str());
    for (const char* at : {"1999/05/03 14:05:09", "1999/05/03 14:05:10", "1999/05/03 14:05:11"})
        sendActionServerCommand(holdLine("10.0.0.3", "c0", at).c_str());
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string l = qztest::readFile(kLog);
            return l.find("/usr/QZ/bin/qzhold for node 10.0.0.1: its oldest waiting line is dropped: 16 of its lines "
                          "wait (3 more in 10 s)") != std::string::npos &&
                   l.find("/usr/QZ/bin/qzhold for node 10.0.0.3: refused: the same line waits already (1 more in 10 s)") !=
                       std::string::npos &&
                   l.find("/usr/QZ/bin/qzhold for node 10.0.0.2 waits: 8 programs run") != std::string::npos;
        },
        30000))
        << qztest::readFile(kLog);
    const std::string before = qztest::readFile(kLog);
    EXPECT_EQ(1u, countIn(before, "for node 10.0.0.1: its oldest waiting line is dropped: 16 of its lines wait\n"));
    EXPECT_EQ(1u, countIn(before, "for node 10.0.0.1 waits:"));  // once, as its queue began
    EXPECT_EQ(0u, countIn(before, "for node 10.0.0.2:"));

    release();
    // 8 held, 16 of .1, .2's one and .3's one.
    ASSERT_TRUE(qztest::eventually([] { return countIn(qztest::readFile(kLog), "exited with status 0") == 26; }, 60000))
        << qztest::readFile(kLog);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(i >= 4, done("10.0.0.1", "a" + std::to_string(i))) << i;
    EXPECT_TRUE(done("10.0.0.2", "b0"));
    EXPECT_TRUE(done("10.0.0.3", "c0"));
    // Turns: .1, .2, .3, then .1's others.
    const std::vector<std::string> order = startedNodes();
    ASSERT_EQ(26u, order.size());
    EXPECT_EQ(std::vector<std::string>({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"}),
              std::vector<std::string>(order.begin() + 8, order.begin() + 12));

    // The queues drained, a new line runs at once.
    sendActionServerCommand("qzrecord later");
    EXPECT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
}

// 100 forged routers fill every waiting place (and more) before the real
// router's page comes: the busiest queue gives up a line for it, and its
// turn comes before the forged routers' second lines run.
TEST_F(HeldSlots, ForgedRoutersLeaveRoomForTheRealOne) {
    holdAllSlots();
    const int forged = 100, each = 12;  // 1,200 lines for 1,024 places
    for (int k = 0; k < each; ++k)
        for (int r = 0; r < forged; ++r)
            sendActionServerCommand(holdLine("10.66." + std::to_string(r / 250) + "." + std::to_string(r % 250 + 1),
                                             "f" + std::to_string(k))
                                        .c_str());
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("more lines of other programs or nodes refused or dropped in 10 s") !=
                    std::string::npos; },
        60000))
        << qztest::readFile(kLog);
    sendActionServerCommand(holdLine("10.77.0.2", "real").c_str());
    // Past the first few of ten seconds, queues that begin to wait are
    // counted, not named: the real router's is the 101st.
    ASSERT_TRUE(qztest::eventually([] { return actionsvrlog::queuesBegun() == forged + 1; }, 30000))
        << qztest::readFile(kLog);
    // 1,201 lines, 101 queues, 177 refusals or drops: a few dozen log lines.
    const std::string flood = qztest::readFile(kLog);
    EXPECT_LT(countIn(flood, "\n") - countIn(flood, " started (pid "), 120u) << flood;
    release();
    ASSERT_TRUE(qztest::eventually([] { return done("10.77.0.2", "real"); }, 120000)) << qztest::readFile(kLog);
    const std::vector<std::string> order = startedNodes();
    const auto real = std::find(order.begin(), order.end(), "10.77.0.2");
    ASSERT_NE(order.end(), real);
    // The eight held, at most one turn of each forged router, then the real one.
    EXPECT_LE(real - order.begin(), 8 + forged) << "started as number " << (real - order.begin());
    // Every place was taken: the total stayed within its bound.
    EXPECT_NE(std::string::npos, qztest::readFile(kLog).find(": its oldest waiting line is dropped: 1024 lines wait"));
}

// Lines of agents without a name, with a resolver that never answers: every
// program runs at once with its agent's address, none waits on a lookup.
class SilentResolver : public ActionServer {
protected:
    void SetUp() override {
        std::string why;
        silent_ = qztest::silentResolver("127.0.0.1 localhost\n", &why);
        QZTEST_REQUIRE(silent_ >= 0, "a resolver that never answers", why);
        ActionServer::SetUp();
    }
    void TearDown() override {
        ActionServer::TearDown();
        if (silent_ >= 0) close(silent_);
    }
    int silent_ = -1;
};

TEST_F(SilentResolver, ProgramsOfUnnamedAgentsRunAtOnce) {
    qztest::writeFile("/usr/QZ/bin/qzseen", "#!/bin/sh\necho \"$ZRA\" >> /tmp/actrec/seen\n", 0755);
    constexpr int kAgents = 60;
    std::vector<std::string> want;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kAgents; ++i) {
        const std::string dotted = "10.44.0." + std::to_string(i);
        in_addr a{};
        inet_pton(AF_INET, dotted.c_str(), &a);
        // Half in the raw "Origin" form, half dotted.
        const std::string agent = i % 2 ? std::to_string(a.s_addr) : dotted;
        sendActionServerCommand(("qzseen ~2026/12/30 12:00:00~1.3.6.1.4.1.99~6~1~" + agent + "~0~public").c_str());
        want.push_back(dotted);
    }
    std::vector<std::string> seen;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            seen.clear();
            std::istringstream lines(qztest::readFile("/tmp/actrec/seen"));
            for (std::string l; std::getline(lines, l);) seen.push_back(l);
            return seen.size() >= size_t(kAgents);
        },
        20000))
        << seen.size() << " of " << kAgents << " ran";
    const auto took = std::chrono::steady_clock::now() - start;
    std::sort(seen.begin(), seen.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, seen);
    // Were a program to wait for a lookup, the resolver's time-out (seconds
    // a lookup) would show many times over.
    EXPECT_LT(took, std::chrono::seconds(5))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

}  // namespace
