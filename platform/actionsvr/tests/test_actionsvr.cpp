// actionsvr: action lines split into a program and its words, the event's
// fields as its environment; the daemon run for real, asked over its socket
// by the engine's sender as root and as another user.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "actiondnode.h"
#include "actionline.h"
#include "qztest.h"

namespace {

// Each line is parsed on its own, with no daemon running. A case with an error text checks that
// text alone, since its words and fields have no meaning.
TEST(ActionLine, WordsAndFields) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::vector<std::string> env;  // after PATH
        const char* error;
    };
    // Quotes group characters without ending a word, so c"d e"f is the one word "cd ef", and "" is
    // an empty word that still counts. The first ~ ends the words. The sixth field, 0 here, gets
    // no variable, and those after the community are numbered from ZRATTR_1, empty ones included.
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
        // This has to be an ASSERT: the lines below read env[0] and step one past begin(), which
        // an empty vector does not allow.
        ASSERT_FALSE(r.env.empty());
        EXPECT_EQ("PATH=/usr/QZ/bin:/usr/bin:/bin", r.env[0]);
        EXPECT_EQ(c.env, std::vector<std::string>(r.env.begin() + 1, r.env.end()));
    }
    // The agent as the engine gives it, its address's number, reaches the
    // program dotted; a field that is not such a number stays as it came.
    in_addr agent{};
    ASSERT_EQ(1, inet_pton(AF_INET, "10.77.0.2", &agent));
    const std::string raw = std::to_string(agent.s_addr);
    // 4294967296 is 2 to the 32nd, one more than an address can hold, so it must come through
    // unchanged, as must a negative number, a name and an empty field.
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
    EXPECT_EQ("/bin/sh", findProgram("/bin/sh"));
    // A relative path is refused even though a sh exists in /bin; only absolute paths and bare
    // names are found.
    EXPECT_EQ("", findProgram("./sh"));
    EXPECT_EQ("", findProgram("no-such-program-here"));
    // Just a non-empty result is asked for, because the directory holding true differs between
    // systems.
    EXPECT_NE("", findProgram("true"));
}

const char kSocket[] = "/usr/QZ/sockets/actionsvr.socket";
const char kLog[] = "/usr/QZ/log/actionsvr.log";

// Records its words and the event's variables, each between < >.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=/tmp/actrec/out\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
    "  for v in ZRT ZRE ZRG ZRS ZRA ZRC ZRATTR_1 ZRATTR_2 PATH; do eval \"printf '%s=<%s>\\n' $v \\\"\\${$v}\\\"\"; done\n"
    "} > $out.tmp && mv $out.tmp $out\n";

// Each test gets a daemon of its own, started in SetUp and stopped in TearDown, so no running or
// waiting program carries over in its tables.
class ActionServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents come before their subdirectories. The result of mkdir is ignored, so directories
        // that already exist do no harm.
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/actrec"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/bin/qzrecord", kRecorder, 0755);
        // The tests take the presence of this file as proof that qzrecord ran, so one left by an
        // earlier test must go first.
        unlink("/tmp/actrec/out");
        pid_ = qztest::startProgram({qztest::binPath("actionsvr")}, daemonEnv_);
        ASSERT_GT(pid_, 0);
        // Nothing may be sent before the daemon listens.
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 10000));
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, hence the guard. The daemon must
        // exit by itself when stopped; death by a signal fails the test.
        if (pid_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(pid_)));
        }
    }
    // Read when SetUp starts the daemon, so a derived fixture has to fill it in its constructor.
    std::vector<std::string> daemonEnv_;
    pid_t pid_ = -1;
};

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The text sought must not be
// empty, or the search would never advance.
size_t countIn(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool ended(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    // The program name stands in parentheses and may itself hold a ')', so the last one is sought.
    // In "12 (sh) Z 1" it is at index 6 and the state letter at 8.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST_F(ActionServer, RunsTheProgramWithTrapTextsAsData) {
    // The text holds an unpaired double quote, which would be an error among the words. After the
    // first ~ it is plain data and must arrive byte for byte, newline included.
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
    // The recorder's file appears before the daemon has reaped the program, so the log needs a
    // wait of its own. "qzrecord (pid " matches the end line only; the start line reads "qzrecord
    // started (pid ".
    ASSERT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kLog).find("/usr/QZ/bin/qzrecord (pid ") != std::string::npos &&
                    qztest::readFile(kLog).find("exited with status 0") != std::string::npos; },
        10000));
    // Checked once the end line is there, so both the start and the end entry are covered.
    EXPECT_EQ(std::string::npos, qztest::readFile(kLog).find("secret-community"));

    // The daemon sends no reply to a refused line, so the log is the one place to see these two
    // refusals.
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
    // The identity is given up in a child, which leaves the test itself root for the later
    // request.
    int status = qztest::inChild([] {
        // The group goes first, since a process that has given up root's uid may no longer change
        // its gid. Status 2 tells a failed switch from a request that was sent.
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
    // Position 0 means the file begins with root's word; a run for the other user would have
    // written <nobody>.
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
    // The daemon reads its limit once, at start, and this constructor runs before SetUp starts it.
    ActionServerShortLimit() { daemonEnv_ = {"ACTIONSVR_TIME_LIMIT_MS=300"}; }
};

TEST_F(ActionServerShortLimit, ProgramPastTheLimitIsKilledWithItsGroup) {
    qztest::writeFile("/usr/QZ/bin/qzlinger", kLinger, 0755);
    unlink("/tmp/actrec/pids");
    sendActionServerCommand("qzlinger");
    ASSERT_TRUE(qztest::eventually([] { return access("/tmp/actrec/pids", F_OK) == 0; }, 10000));
    pid_t shell = 0, sleeper = 0;
    // The script moves the file into place when it is complete, so both numbers can be read as
    // soon as it exists. The first is the shell, which leads the process group, the second its
    // sleep.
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
    // One, not two: qzlinger ended by a signal and so has no exit status line. The count covers
    // the whole log and relies on it holding no such line from before.
    EXPECT_TRUE(qztest::eventually(
        [] { return countIn(qztest::readFile(kLog), "exited with status 0") == 1; }, 10000));
    EXPECT_EQ(1u, countIn(qztest::readFile(kLog), "ran past"));
}

// Holds its slot until /tmp/actrec/go appears, then leaves a mark named after its word.
const char kHold[] =
    "#!/bin/sh\n"
    "while [ ! -e /tmp/actrec/go ]; do sleep 0.05; done\n"
    ": > /tmp/actrec/done.$1\n";

TEST_F(ActionServer, EightRunSixtyFourWaitTheRestAreRefused) {
    qztest::writeFile("/usr/QZ/bin/qzhold", kHold, 0755);
    unlink("/tmp/actrec/go");
    // 73 lines: 8 fill the running slots, 64 fill the queue and the last finds no room.
    const int sent = 8 + 64 + 1;
    for (int i = 0; i < sent; ++i) sendActionServerCommand(("qzhold " + std::to_string(i)).c_str());
    // No program can finish while the go file is absent, so no slot frees and these counts are
    // exact, not a matter of timing.
    ASSERT_TRUE(qztest::eventually(
        [] {
            const std::string l = qztest::readFile(kLog);
            return countIn(l, "/usr/QZ/bin/qzhold refused: 8 programs run and 64 wait") == 1 &&
                   countIn(l, "/usr/QZ/bin/qzhold waits: 8 programs run") == 64;
        },
        20000));
    EXPECT_EQ(8u, countIn(qztest::readFile(kLog), "/usr/QZ/bin/qzhold started"));

    // Released, the waiting ones start as slots free, and only the refused one never runs.
    qztest::writeFile("/tmp/actrec/go", "", 0644);
    // 72 end lines, one for each program that ran: the 8 started at once and the 64 that reap took
    // from the queue as others ended.
    ASSERT_TRUE(qztest::eventually(
        [] { return countIn(qztest::readFile(kLog), "/usr/QZ/bin/qzhold (pid ") == 72; }, 60000));
    const std::string l = qztest::readFile(kLog);
    EXPECT_EQ(72u, countIn(l, "/usr/QZ/bin/qzhold started"));
    EXPECT_EQ(72u, countIn(l, "exited with status 0"));
    EXPECT_EQ(1u, countIn(l, "refused"));
    int done = 0;
    // All 73 words are looked for, the refused one too, so 72 marks mean that exactly one program
    // left none.
    for (int i = 0; i < sent; ++i) done += access(("/tmp/actrec/done." + std::to_string(i)).c_str(), F_OK) == 0;
    EXPECT_EQ(72, done);

    // The queue drained, a new line runs at once.
    sendActionServerCommand("qzrecord later");
    EXPECT_TRUE(qztest::eventually([] { return access("/tmp/actrec/out", F_OK) == 0; }, 10000));
}

}  // namespace
