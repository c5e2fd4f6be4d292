// pagesend, pagestatus and zrepq against what they meet: a paging server
// scripted behind socat (the request bytes it got, each answer's exit code)
// and the page queue itself.
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "page_q.h"
#include "qztest.h"
#include "squatter.h"

namespace {

// Whether the queue's segment, as its record names it, is there.
bool queueThere() {
    // IPC_STAT copies the segment's state into ds and changes nothing, so asking leaves the queue
    // as it was; the copy itself goes unread.
    struct shmid_ds ds {};
    // shmctl returns -1 for an id whose segment has been removed, so a record that still names a
    // dead segment counts as no queue.
    return shmctl(qztest::recordedIpcId(PAGE_Q_RECORD ".shm"), IPC_STAT, &ds) == 0;
}

// One row of the table below: what to run, how the server answers, and what must come of it. The
// request is a std::string because it can hold NUL bytes, at which a plain C string would end.
struct Exchange {
    const char* name;
    // The first element is the program's own name, which the test turns into a path; what follows
    // goes to the program unchanged.
    std::vector<std::string> args;  // after the program
    const char* mode;               // answer_peer.py's
    std::string request;            // the bytes the server must get ("" : not checked)
    int exitCode;
    const char* out;                // in standard output
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Exchange;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Exchange& e, std::ostream* os) { *os << e.name; }

class ScriptedServer : public ::testing::TestWithParam<Exchange> {};

// The order matters: the services entry first, then a listener known to be up, then the client,
// whose exit code, output and request bytes are compared with the row.
TEST_P(ScriptedServer, SendsTheRequestBytesAndEndsWithTheCode) {
    const Exchange& e = GetParam();
    const uint16_t port = qztest::freeLoopbackPort();
    // The clients are not told a port on their command lines; this services entry carries it, so
    // it must be in place before the client starts.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrpagerd " + std::to_string(port) + "/tcp\n"));
    const std::string dir = qztest::makeTempDir("answers");
    // Without socat's fork option the listener takes a single connection and then ends, which is
    // why the probe below uses this server up.
    const pid_t server = qztest::startProgram(
        {"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
         "EXEC:/usr/bin/python3 " + std::string(PAGER_TEST_DIR) + "/answer_peer.py " + dir + "/request " + e.mode});
    ASSERT_GT(server, 0);
    ASSERT_TRUE(qztest::waitForTcpPort(port, 20000));
    // waitForTcpPort's own connection was the one socat took: a fresh one.
    qztest::stopProgram(server);
    // The port was in use a moment ago; reuseaddr lets this listener bind even while the probe's
    // connection lingers in TIME_WAIT.
    const pid_t again = qztest::startProgram(
        {"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
         "EXEC:/usr/bin/python3 " + std::string(PAGER_TEST_DIR) + "/answer_peer.py " + dir + "/request " + e.mode});
    ASSERT_GT(again, 0);
    // ss reads the table of listening sockets without connecting, so the one connection this
    // server will take is left for the client.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::runProgram({"/usr/bin/ss", "-ltn"}).out.find(":" + std::to_string(port)) != std::string::npos; },
        20000));
    std::vector<std::string> argv = {qztest::binPath(e.args[0])};
    argv.insert(argv.end(), e.args.begin() + 1, e.args.end());
    const qztest::RunResult r = qztest::runProgram(argv, "", {"ZRPAGE_CLIENT_TIMEOUT=2"}, 60000);
    EXPECT_EQ(e.exitCode, r.exitCode()) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find(e.out)) << r.out << r.err;
    // Rows about the answer alone leave the request empty. Where it is given, the whole file is
    // compared, so a missing or extra closing NUL fails the row.
    if (!e.request.empty()) {
        EXPECT_EQ(e.request, qztest::readFile(dir + "/request"));
    }
    qztest::stopProgram(again);
}

// The sender in the expected requests: second line of a page or summary, first field of a status
// request. Those rows hold when the clients run as root.
const std::string kSender = "root";

// PageWithoutPriority expects 5 + 5 + 19 + 1 = 30 bytes: the word page, the sender, the arguments
// joined by blanks, and a NUL. A summary ends with its newline after 18 bytes; a status request
// has 4 + 1 + 6 + 1 = 12, with a NUL after both fields. The "number" answer tells the requests
// apart: for a page it leaves the outcome unknown and gives exit code 1, for a summary or status
// it is printed and gives 0. Row names become test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptedServer,
    ::testing::Values(
        Exchange{"PageWithoutPriority", {"pagesend", "5551212", "hello", "world"}, "good",
                 std::string("page\n") + kSender + "\n5551212 hello world" + std::string(1, '\0'), 0,
                 "Message sent successfully."},
        Exchange{"PageWithPriorityZeroAndTouchTone", {"pagesend", "-p", "0", "-n", "1234@Metro", "55"}, "good",
                 std::string("page\n") + kSender + "\n-p 0 -n 1234@Metro 55" + std::string(1, '\0'), 0,
                 "Message sent successfully."},
        Exchange{"SummaryEndsWithNewlineNoNul", {"pagesend", "-s"}, "info",
                 std::string("page\n") + kSender + "\nsummary\n", 0, "queued\nRequest successful."},
        Exchange{"StatusRequest", {"pagestatus"}, "good", kSender + std::string(1, '\0') + "status" + std::string(1, '\0'),
                 0, "Request successful."},
        Exchange{"Refused", {"pagesend", "5551212", "x"}, "bad", "", 1, "Message failed."},
        Exchange{"InformationBeginningWithANumber", {"pagesend", "5551212", "x"}, "number", "", 1,
                 "Problem receiving response.\nCondition of message unknown."},
        Exchange{"NumberInASummaryIsPrinted", {"pagesend", "-s"}, "number", "", 0, "42 pages ahead of yours"},
        Exchange{"StallingServer", {"pagesend", "5551212", "x"}, "stall", "", 1, "Problem receiving response."},
        Exchange{"StallingServerForStatus", {"pagestatus"}, "stall", "", 1, "Problem receiving response."},
        Exchange{"StatusRefused", {"pagestatus"}, "bad", "", 1, "Request failed.\a"},
        Exchange{"StatusInformationPrinted", {"pagestatus"}, "number", "", 0, "42 pages ahead of yours\nRequest successful."},
        Exchange{"SummaryRefused", {"pagesend", "-s"}, "bad", "", 1, "Request failed.\a"},
        Exchange{"ClosingServerForStatus", {"pagestatus"}, "close", "", 1, "Problem receiving response."},
        Exchange{"ClosingServer", {"pagesend", "5551212", "x"}, "close", "", 1, "Problem receiving response."}),
    [](const ::testing::TestParamInfo<Exchange>& i) { return std::string(i.param.name); });

// No server is started here, so the rows have to fail on the command line or the host name alone:
// exit code 1 for a wrong command line, 2 for a host that is not found.
TEST(PageClients, RefuseBadCommandLinesAndUnknownHosts) {
    // Priorities 6 and -2 lie just outside the range -1 to 5, one on either side. -s with -p is
    // tried in both orders, so the refusal cannot hang on which is read first. Names under
    // .invalid are reserved and do not resolve.
    struct Case {
        std::vector<std::string> argv;
        int exitCode;
        const char* text;
    } cases[] = {
        {{"pagesend", "-s", "-p", "3"}, 1, "USAGE:"},
        {{"pagesend", "-p", "3", "-s"}, 1, "USAGE:"},
        {{"pagesend", "-s", "extra"}, 1, "USAGE:"},
        {{"pagesend", "-p", "6", "1", "x"}, 1, "Priority out of range (-1 - 5)."},
        {{"pagesend", "-p", "-2", "1", "x"}, 1, "Priority out of range"},
        {{"pagesend", "-n", "1234", "x"}, 1, "Address must be in form of ID@carrier"},
        {{"pagesend", "-n", "@acme", "x"}, 1, "Address must be in form of ID@carrier"},
        {{"pagesend", "-n", "1234@", "x"}, 1, "Address must be in form of ID@carrier"},
        {{"pagesend", "5551212"}, 1, "USAGE:"},
        {{"pagesend", "-h", "no.such.host.invalid", "1", "x"}, 2, "Unknown host"},
        {{"pagestatus", "extra"}, 1, "Usage:"},
        {{"pagestatus", "-h", "no.such.host.invalid"}, 2, "Unknown host"},
        {{"pageAction"}, 1, "Usage: pageAction userid message"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath(c.argv[0])};
        argv.insert(argv.end(), c.argv.begin() + 1, c.argv.end());
        const qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(c.exitCode, r.exitCode()) << c.argv[0] << " " << c.argv.size() << r.out << r.err;
        EXPECT_NE(std::string::npos, (r.out + r.err).find(c.text)) << r.out << r.err;
    }
}

TEST(PageClients, NoServerIsNoConnection) {
    // Nothing is started on this port, so the clients find their service entry and a known host
    // but no listener: exit code 1, where an unknown host gives 2.
    const uint16_t port = qztest::freeLoopbackPort();
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrpagerd " + std::to_string(port) + "/tcp\n"));
    const qztest::RunResult r = qztest::runProgram({qztest::binPath("pagesend"), "5551212", "x"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("Could not connect to localhost")) << r.err;
    const qztest::RunResult status = qztest::runProgram({qztest::binPath("pagestatus")});
    EXPECT_EQ(1, status.exitCode());
    EXPECT_NE(std::string::npos, status.err.find("Could not connect to localhost: ")) << status.err;
}

// The order counts: first no queue exists, then the test makes one with a single page, which is
// listed, deleted and asked for again. The later texts name ID 1, the first number a new queue
// gives out.
TEST(Zrepq, ListsDeletesAndLeavesNoQueueOfItsOwn) {
    // The key comes first, before the attach and the making of the queue.
    const qztest::RunResult empty = qztest::runProgram({qztest::binPath("zrepq")});
    EXPECT_EQ(0, empty.exitCode());
    EXPECT_EQ(0u, empty.out.find("IpcKey: 0x")) << empty.out;
    const size_t made = empty.out.find(" Allocated shared PAGE_Q, size = ");
    EXPECT_NE(std::string::npos, made) << empty.out;
    EXPECT_LT(empty.out.find('\n'), made) << empty.out;
    EXPECT_NE(std::string::npos, empty.out.find("\n\n0 Queue entries.\n")) << empty.out;
    EXPECT_FALSE(queueThere()) << "zrepq left an empty queue behind";

    // The test holds this queue itself, so the zrepq runs below find one already there and must
    // leave it in place.
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    PAGE_Q_PERSON who{};
    // Nine letters, of which the listing shows eight; the sender below is cut to seventeen, while
    // the 300 letters of the message must come out whole.
    strcpy(who.person, "annabelle");
    const std::string message(300, 'm');
    const int id = page_q_enq(__LINE__, "t", q, &who, message.c_str(), 4, "a-sender-of-many-letters", 0, 0);
    ASSERT_GT(id, 0);
    const qztest::RunResult list = qztest::runProgram({qztest::binPath("zrepq")});
    EXPECT_EQ(0, list.exitCode());
    char key[32];
    snprintf(key, sizeof key, "IpcKey: 0x%x\n", static_cast<unsigned>(page_q_key(q)));
    EXPECT_EQ(0u, list.out.find(key)) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("ID    Pri Recvd From              To       Message\n")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("00001  4  ")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find(" a-sender-of-many- annabell " + message + "\n")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("\n1 Queue entries.\n")) << list.out;

    const qztest::RunResult del = qztest::runProgram({qztest::binPath("zrepq"), "-d", std::to_string(id)});
    EXPECT_EQ(0, del.exitCode());
    EXPECT_NE(std::string::npos, del.out.find("Message with ID 1 deleted.")) << del.out;
    const qztest::RunResult twice = qztest::runProgram({qztest::binPath("zrepq"), "-d", std::to_string(id)});
    EXPECT_EQ(1, twice.exitCode());
    EXPECT_NE(std::string::npos, twice.out.find("ID 1 not in queue")) << twice.out;
    // A word that is no number is looked up as ID 0, which is not in the queue, so it ends like a
    // page already deleted.
    const qztest::RunResult word = qztest::runProgram({qztest::binPath("zrepq"), "-d", "abc"});
    EXPECT_EQ(1, word.exitCode());
    EXPECT_NE(std::string::npos, word.out.find("ID 0 not in queue")) << word.out;
    // Asked for, the usage is an answer; an unknown option is a mistake.
    const qztest::RunResult asked = qztest::runProgram({qztest::binPath("zrepq"), "-h"});
    EXPECT_EQ(0, asked.exitCode());
    EXPECT_EQ(0u, asked.out.find("USAGE: " + qztest::binPath("zrepq") + " [-d ID]\a\n")) << asked.out;
    const qztest::RunResult unknown = qztest::runProgram({qztest::binPath("zrepq"), "-x"});
    EXPECT_EQ(1, unknown.exitCode());
    EXPECT_NE(std::string::npos, unknown.out.find("USAGE: ")) << unknown.out;
    // Later tests expect no queue to be there, so this one must go before the test ends.
    page_q_destroy(q);
}

}  // namespace

namespace {

// Lays out the daemon's configuration from the fixtures. The mode is a parameter so that a test
// can make the carriers file writable by others.
void stationFiles(unsigned carriersMode = 0640) {
    const std::string dir = std::string(PAGER_TEST_DIR) + "/fixtures/";
    // The results of mkdir are ignored, since the directories may exist from an earlier call.
    for (const char* d : {"/usr/QZ/conf", "/usr/QZ/log", "/usr/QZ/databases"}) mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/zr.carriers", qztest::readFile(dir + "zr.carriers"), carriersMode);
    // chmod is not cut by the umask and also changes a file that already exists; under umask 022 a
    // file created with 0666 would end up as 0644.
    chmod("/usr/QZ/conf/zr.carriers", carriersMode);
    qztest::writeFile("/usr/QZ/conf/zrpaging.protocols", qztest::readFile(dir + "zrpaging.protocols"));
    qztest::writeFile("/usr/QZ/conf/zrpager.config", qztest::readFile(dir + "zrpager.config"));
}

TEST(PagerDaemonFrame, StartsChecksAndEndsByItsExitCodes) {
    stationFiles();
    const std::string d = qztest::makeTempDir("frame");
    // The help asked for with -? ends with 0, while the unknown option -@ prints a usage and ends
    // with 1.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;  // in standard output ("" for none)
    } cases[] = {
        {{"-i"}, 0, "IpcKey: 0x"},
        {{"extra"}, 1, "Error: incorrect number of parameters.\nUsage: "},
        {{"-c", "x"}, 1, "Usage: "},
        {{"-?"}, 0, "Options: -i  Show IPC key"},
        {{"-@"}, 1, "Usage: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("zrpagerd")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(c.exitCode, r.exitCode()) << c.args[0] << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find(c.text)) << c.args[0] << r.out;
    }
    // The queue it made for nothing is gone with it.
    EXPECT_FALSE(queueThere());
    // A later -o wins.
    const qztest::RunResult twice =
        qztest::runProgram({qztest::binPath("zrpagerd"), "-o", d + "/a", "-o", d + "/b", "-i"});
    // The key must be in the second file and missing from the first, which shows that the output
    // went to one place and not to both.
    EXPECT_EQ(0, twice.exitCode());
    EXPECT_EQ(std::string::npos, qztest::readFile(d + "/a").find("IpcKey")) << qztest::readFile(d + "/a");
    EXPECT_NE(std::string::npos, qztest::readFile(d + "/b").find("IpcKey")) << qztest::readFile(d + "/b");
}

// The carriers file holds passwords and numbers that are dialled: one that
// anybody may write is not used.
TEST(PagerDaemonFrame, RefusesACarriersFileOthersMayWrite) {
    stationFiles(0666);
    const qztest::RunResult r = qztest::runProgram({qztest::binPath("zrpagerd")});
    EXPECT_EQ(3, r.exitCode()) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.err.find("is writable by others; not used.")) << r.err;
}

}  // namespace
