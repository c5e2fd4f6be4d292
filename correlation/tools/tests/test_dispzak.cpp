// dispzak's query without the map (the origin list, a node's origin and the
// dump command's arguments as tables), the event console's stand-ins it runs (fwevdump
// answering from a trap log, xrdappmon showing a command's output on the
// test's X server), and dispzak refusing to start without a map session,
// its message shown by the real qzxnote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/zak_query.h"
#include "qzguitest.h"
#include "qztest.h"
#include "station/operator_input.h"

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : "|") + w;
    return s;
}

TEST(ZakQuery, OriginListsAndDumpCommands) {
    const struct {
        std::string server;
        int count;
        std::vector<std::string> addresses;
        const char* command;
    } cases[] = {
        {"", 10, {"10.0.0.1", "10.0.0.2"},
         "fwevdump|-f|/r/out.zak|-o|DESC|-m|10|-w|origin in ('10.0.0.1','10.0.0.2')|-d"},
        {"console1", 5, {"10.0.0.1"}, "fwevdump|-S|console1|-f|/r/out.zak|-o|DESC|-m|5|-w|origin in ('10.0.0.1')|-d"},
        // A quote inside an origin is doubled, as the console reads literals.
        {"", 10, {"a'b", "''"}, "fwevdump|-f|/r/out.zak|-o|DESC|-m|10|-w|origin in ('a''b','''''')|-d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(zakDumpCommand(c.server, "/r/out.zak", c.count, c.addresses)), c.command);
    EXPECT_EQ(zakInterfaceName("gw1", "le0 Ethernet"), "gw1:le0");
    EXPECT_EQ(zakInterfaceName("gw1", "le0"), "gw1:le0");  // no blank: the whole entry
    EXPECT_EQ(zakInterfaceName("gw1", ""), "gw1");
}

TEST(ZakQuery, TheOriginOfANode) {
    const struct {
        std::string interfaceAddress;
        std::vector<std::string> vertexAddresses;
        std::string ownAddress;
        std::string origin;
    } cases[] = {
        // A node of the IP map: its first interface, whatever else it has.
        {"10.1.2.3", {"10.1.2.9"}, "10.9.9.9", "10.1.2.3"},
        // A device's vertex announced by another host on its behalf: the
        // vertex's address, the agent its own traps name, not the
        // announcer's address it carries as its own.
        {"", {"10.1.1.1"}, "192.168.0.7", "10.1.1.1"},
        {"", {"10.1.1.1"}, "", "10.1.1.1"},
        // An address on a protocol that is no IPv4 address is no origin.
        {"", {"08:00:20:01:02:03", "10.1.1.2"}, "192.168.0.7", "10.1.1.2"},
        {"", {"08:00:20:01:02:03"}, "10.1.2.5", "10.1.2.5"},
        {"", {"10.1.1"}, "10.1.2.5", "10.1.2.5"},
        {"", {}, "10.1.2.5", "10.1.2.5"},
        {"", {}, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zakOrigin(c.interfaceAddress, c.vertexAddresses, c.ownAddress), c.origin)
            << c.interfaceAddress << " " << joined(c.vertexAddresses) << " " << c.ownAddress;
}

std::string logLine(long long when, const std::string& host, const std::string& text) {
    char line[512];
    std::snprintf(line, sizeof line, "%10lld %2d %-24.24s %s a %s", when, 1, "Tue Dec 29 10:00:00 2026",
                  host.c_str(), text.c_str());
    return line;
}

TEST(FwevdumpStandIn, NewestEventsOfTheOriginsOrNoFile) {
    mkdir("/usr/QZ", 0755);
    mkdir("/usr/QZ/log", 0755);
    qztest::writeFile("/usr/QZ/log/trapd.log",
                      logLine(1, "10.0.0.1", "one") + "\n" + logLine(2, "10.0.0.9", "other") + "\n" +
                          logLine(3, "a'b", "quoted") + "\n" + logLine(4, "10.0.0.1", "four") + "\n" +
                          logLine(5, "10.0.0.1", "five") + "\n");
    const std::string out = qztest::makeTempDir("zak") + "/out.zak";
    // The command as dispzak runs it, found at its installed place.
    auto dump = [&](std::vector<std::string> args) {
        if (!args.empty() && args[0] == "fwevdump")
            args[0] = qztest::binPath("fwevdump");
        else
            args.insert(args.begin(), qztest::binPath("fwevdump"));
        return qztest::runProgram(args);
    };
    qztest::RunResult r = dump(zakDumpCommand("", out, 2, {"10.0.0.1", "a'b"}));
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(qztest::readFile(out), logLine(5, "10.0.0.1", "five") + "\n" + logLine(4, "10.0.0.1", "four") + "\n");
    r = dump(zakDumpCommand("console", out, 10, {"a'b"}));
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(qztest::readFile(out), logLine(3, "a'b", "quoted") + "\n");
    unlink(out.c_str());
    r = dump(zakDumpCommand("", out, 10, {"10.9.9.9"}));
    EXPECT_EQ(r.exitCode(), 0);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "nothing matched: no file";
    r = dump({"-f", out, "-w", "origin = 1"});
    EXPECT_EQ(r.exitCode(), 2);
    EXPECT_EQ(r.err.find("usage: fwevdump"), 0u) << r.err;
}

// The pid of a child of parent, or -1.
pid_t childOf(pid_t parent) {
    for (int pid = 2; pid < 4 * 32768; ++pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        size_t close = line.rfind(')');
        std::istringstream rest(line.substr(close + 2));
        char state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) return pid;
    }
    return -1;
}

struct ConsoleWindows : qzgui::ProgramTest {
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_, 9, 1000);
        ProgramTest::TearDown();
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = displayEnv();
        e.push_back("NLSPATH=/nonexistent/%N");
        return e;
    }
    pid_t pid_ = -1;
};

TEST_F(ConsoleWindows, XrdappmonShowsTheCommandsOutputUnderItsTitle) {
    const std::string file = qztest::makeTempDir("appmon") + "/out.zak";
    qztest::writeFile(file, "first event\n");
    pid_ = qztest::startProgram({qztest::binPath("xrdappmon"), "-commandTitle", "showZakEvents", "-singleDialog",
                                 "-cmd", "cat", file},
                                env());
    ASSERT_GT(pid_, 0);
    qzwstation::OperatorInput hands(server().display());
    qzwstation::FoundWidget text;
    ASSERT_TRUE(hands.find("showZakEvents", {}, "output", &text));
    std::string shown;
    ASSERT_TRUE(hands.readText(text, &shown));
    EXPECT_EQ(shown, "first event\n");
    EXPECT_FALSE(screenshot("xrdappmon").empty());
    ASSERT_TRUE(hands.clickWidget("showZakEvents", {}, "OK"));
    int status = qztest::waitExit(pid_, 20000);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Started from a shell, not by the map program: the reason in qzxnote,
// prefixed with the program's name, and exit 1.
TEST_F(ConsoleWindows, DispzakWithoutAMapSessionSaysSoAndEndsWithOne) {
    mkdir("/usr/QZ", 0755);
    mkdir("/usr/QZ/log", 0755);
    pid_ = qztest::startProgram({qztest::binPath("dispzak"), "-n", "5"}, env());
    ASSERT_GT(pid_, 0);
    pid_t note = -1;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            note = childOf(pid_);
            return note > 0 && qztest::commandLineOf(note).find("/usr/QZ/bin/qzxnote") == 0;
        },
        20000));
    EXPECT_EQ(qztest::commandLineOf(note).find("/usr/QZ/bin/qzxnote " + qztest::binPath("dispzak") + ": QZwInit failed: "), 0u)
        << qztest::commandLineOf(note);
    std::string out;
    ASSERT_EQ(0, xdotool({"search", "--sync", "--onlyvisible", "--class", "XRd"}, &out));
    std::string id = out.substr(0, out.find('\n'));
    ASSERT_EQ(0, xdotool({"windowfocus", "--sync", id}));
    ASSERT_EQ(0, xdotool({"key", "Return"}));
    int status = qztest::waitExit(pid_, 20000);
    pid_ = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Its log is the station group's alone.
    struct stat st {};
    ASSERT_EQ(stat("/usr/QZ/log/dispzak.log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_NE(qztest::readFile("/usr/QZ/log/dispzak.log").find("QZwInit failed: "), std::string::npos);
}

}  // namespace
