// The installed station with its log directory on a small disk that fills
// while traps and informs stream in: every inform trapd answered is, once
// room returns, in the trap log, in zrcorrd's results of a rule set that
// forwards every trap and in the event console's file, exactly once each;
// no line of them is torn or glued to another, and each says the disk was
// full.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fault_loop_storm.h"
#include "installed_station.h"
#include "qztest.h"

namespace {

using faultloop::linesOf;
using installed::kRoot;
using installed::runningPid;
using installed::tool;

const std::string kLog = kRoot + "/log";
const std::string kFiller = kLog + "/filler";
const std::string kCommunity = "fulldisk";
const std::string kRuleSetName = "fulldisk.rs";
const std::string kEnterprise = "1.3.6.1.4.1.99.157";

// An enterprise trap whose agent address is its own: the trap log's host
// column, the results' agent and the console's origin name it alone.
std::string agentOf(int kind, int n) {
    return "10." + std::to_string(kind) + "." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

// An inform sent again each second for up to 60 s; it ends well only with
// trapd's answer.
pid_t startInform(const std::string& agent) {
    return qztest::startProgram({"/usr/bin/snmpinform", "-v2c", "-c", kCommunity, "-t", "1", "-r", "60",
                                 "127.0.0.1:162", "", kEnterprise + ".0.1", "1.3.6.1.6.3.18.1.3.0", "a", agent,
                                 kEnterprise + ".1", "s", "inform from " + agent},
                                {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/fulldisk"});
}

pid_t startTrap(const std::string& agent) {
    return qztest::startProgram({"/usr/bin/snmptrap", "-v1", "-c", kCommunity, "127.0.0.1:162", kEnterprise, agent,
                                 "6", "2", "", kEnterprise + ".1", "s", "trap from " + agent},
                                {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp/fulldisk"});
}

// The file's lines, each checked whole: it begins as a line of the file
// begins, nothing of another line's beginning is in it, and the file ends
// in a newline. What is wrong is said in torn.
std::vector<std::string> wholeLines(const std::string& path, const std::regex& head, std::string* torn) {
    const std::string text = qztest::readFile(path);
    if (!text.empty() && text.back() != '\n') *torn += path + ": ends inside a line\n";
    std::vector<std::string> lines = linesOf(text);
    for (const std::string& line : lines) {
        const auto starts = std::distance(std::sregex_iterator(line.begin(), line.end(), head), std::sregex_iterator());
        std::smatch m;
        if (starts != 1 || !std::regex_search(line, m, head) || m.position(0) != 0)
            *torn += path + ": " + line + "\n";
    }
    return lines;
}

// How many lines name each agent by the field.
std::map<std::string, int> byAgent(const std::vector<std::string>& lines, const std::regex& agent) {
    std::map<std::string, int> n;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, agent)) ++n[m[1]];
    }
    return n;
}

// A trap log or console line's head: epoch, category, date.
const std::regex kTrapHead("[ 0-9]{9}[0-9] [ 0-9][0-9] [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                           "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} ");
// A result's line: stamp, rule set, kind, id; or the line that says the
// disk was full.
const std::regex kResultHead("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                             "(\\S+ (forward|resolved|override|other) cid=|the disk was full )");

class FullLogDisk : public ::testing::Test {
protected:
    void SetUp() override {
        const qztest::RunResult install = qztest::runScript(installed::kTools + "install-station.sh",
                                                            {QZ_BUILD_DIR, kRoot}, {}, 180000);
        ASSERT_EQ(0, install.exitCode()) << install.out;
        ASSERT_EQ(0, system("rm -rf /tmp/fulldisk /tmp/fulldisk-log && mkdir -p /tmp/fulldisk"));
        const std::string ruleSet = faultloop::forwardEveryEnterpriseTrap("fulldisk");
        ASSERT_FALSE(ruleSet.empty());
        qztest::writeFile(kRoot + "/conf/rulesets/" + kRuleSetName, ruleSet, 0644);
        // The log directory on a disk of its own, with what the install put
        // there, its owner and mode.
        struct stat dir {};
        ASSERT_EQ(0, stat(kLog.c_str(), &dir));
        ASSERT_EQ(0, system(("cp -a " + kLog + " /tmp/fulldisk-log").c_str()));
        ASSERT_EQ(0, mount("qz-fulllog", kLog.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m")) << strerror(errno);
        mounted_ = true;
        ASSERT_EQ(0, chown(kLog.c_str(), dir.st_uid, dir.st_gid));
        ASSERT_EQ(0, chmod(kLog.c_str(), dir.st_mode & 07777));
        ASSERT_EQ(0, system(("cp -a /tmp/fulldisk-log/. " + kLog + "/").c_str()));
        const qztest::RunResult start = tool("qzstart");
        ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
        for (const char* name : {"trapd", "zrcorrd", "evconsd"}) ASSERT_GT(runningPid(name), 0) << name;
        ASSERT_TRUE(qztest::eventually(
            [] {
                return qztest::readFile(kLog + "/zrcorrd.log").find("rule set " + kRuleSetName + " running") !=
                           std::string::npos &&
                       qztest::readFile(kLog + "/evconsd.log").find("asked zrcorrd for the results") !=
                           std::string::npos;
            },
            30000))
            << qztest::readFile(kLog + "/zrcorrd.log") << qztest::readFile(kLog + "/evconsd.log");
    }
    void TearDown() override {
        installed::stopStation();
        if (mounted_) umount2(kLog.c_str(), MNT_DETACH);
    }

    bool mounted_ = false;
};

TEST_F(FullLogDisk, EveryAnsweredInformIsInEachLogOnceAndNoLineIsTorn) {
    // The stream's way through the station, before the disk fills.
    const std::string first = agentOf(1, 0);
    ASSERT_EQ(0, qztest::waitExit(startInform(first), 90000));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile(kLog + "/evconsd.events").find(" origin=" + first + " ") != std::string::npos;
        },
        30000))
        << qztest::readFile(kLog + "/zrcorrd.log") << qztest::readFile(kLog + "/evconsd.log");

    ASSERT_TRUE(qztest::fillDisk(kFiller));
    // Informs and traps while the disk is full, many at once: each inform
    // ends once trapd has answered it.
    std::vector<std::string> answered = {first};
    std::vector<std::pair<pid_t, std::string>> informs;
    constexpr int kInforms = 60, kTraps = 120;
    for (int i = 0; i < kInforms; ++i) {
        informs.emplace_back(startInform(agentOf(2, i)), agentOf(2, i));
        if (i % 3 == 0)
            for (int j = 0; j < kTraps / (kInforms / 3); ++j) {
                const int n = i / 3 * (kTraps / (kInforms / 3)) + j;
                qztest::waitExit(startTrap(agentOf(3, n)), 30000);
            }
    }
    int unanswered = 0;
    for (const auto& [pid, agent] : informs) {
        if (qztest::waitExit(pid, 90000) == 0) answered.push_back(agent);
        else ++unanswered;
    }
    EXPECT_EQ(0, unanswered) << "informs trapd never answered";

    // Room again: what was held is written.
    ASSERT_EQ(0, unlink(kFiller.c_str()));
    const std::regex inLog("^.{39}(\\S+) ");
    const std::regex inResults(" " + kRuleSetName + " forward .* agent=(\\S+)$");
    const std::regex inConsole(" origin=(\\S+) ");
    std::string torn, missing;
    std::vector<std::string> logLines, resultLines, consoleLines;
    auto whole = [&] {
        torn.clear();
        missing.clear();
        logLines = wholeLines(kLog + "/trapd.log", kTrapHead, &torn);
        resultLines = wholeLines(kLog + "/zrcorrd.results", kResultHead, &torn);
        consoleLines = wholeLines(kLog + "/evconsd.events", kTrapHead, &torn);
        std::map<std::string, int> logged = byAgent(logLines, inLog), results = byAgent(resultLines, inResults),
                                   console = byAgent(consoleLines, inConsole);
        for (const std::string& a : answered) {
            if (logged[a] != 1) missing += a + ": " + std::to_string(logged[a]) + " times in trapd.log\n";
            if (results[a] != 1) missing += a + ": " + std::to_string(results[a]) + " times in zrcorrd.results\n";
            if (console[a] != 1) missing += a + ": " + std::to_string(console[a]) + " times in evconsd.events\n";
        }
        for (int n = 0; n < kTraps; ++n)
            if (logged[agentOf(3, n)] > 1) missing += agentOf(3, n) + ": a trap logged more than once\n";
        return missing.empty() && torn.empty();
    };
    const bool allThere = qztest::eventually(whole, 60000);
    EXPECT_TRUE(allThere) << answered.size() << " answered\n"
                          << missing << "torn:\n"
                          << torn << "--- zrcorrd.log\n"
                          << qztest::readFile(kLog + "/zrcorrd.log") << "--- evconsd.log\n"
                          << qztest::readFile(kLog + "/evconsd.log");
    // Each file says the disk was full, how many lines were held.
    const std::regex said("the disk was full from .*: [0-9]+ lines? (was|were) held and written late");
    for (const auto* lines : {&logLines, &resultLines, &consoleLines}) {
        bool found = false;
        for (const std::string& line : *lines) found = found || std::regex_search(line, said);
        EXPECT_TRUE(found);
    }
}

}  // namespace
