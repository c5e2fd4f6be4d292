// The installed station with its log and spool directories on one small
// disk that fills while traps and informs stream in: trapd answers an inform
// only once its line is in the trap log, so every inform it answered is, once
// room returns, in the trap log, in zrcorrd's results of a rule set that
// forwards every trap and in the event console's file, exactly once each,
// also when trapd was stopped or killed while the disk was full; after a
// long spell with the console past what it may hold, it is given again what
// zrcorrd kept, so it has every result zrcorrd's file has. No line of them
// is torn or glued to another, and each says the disk was full. A client of
// zrcorrd that waits on its session's descriptor gets the last traps of a
// burst with no trap after them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fault_loop_storm.h"
#include "inform_sender.h"
#include "installed_station.h"
#include "qztest.h"
#include "resume_reader.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"
#include "zrcorrelation.h"

namespace {

using faultloop::linesOf;
using installed::kRoot;
using installed::runningPid;
using installed::tool;

const std::string kLog = kRoot + "/log";
const std::string kSpool = kRoot + "/spool";
const std::string kFiller = kLog + "/filler";
// The one small disk the log and spool directories are on, and the disk of
// a trap log that keeps room.
const std::string kDisk = "/tmp/fulldisk-disk";
const std::string kApart = "/tmp/fulldisk-apart";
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

// One datagram to the station's trap port.
void sendTo162(const std::string& datagram) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(162);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(ssize_t(datagram.size()),
              sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    close(fd);
}

// Reads the stream until the trap of this specific number.
bool untilTrap(StreamReader& reader, int specific) {
    for (std::vector<int> got; (got = readTraps(reader, 1)).size() == 1;)
        if (got[0] == specific) return true;
    return false;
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

// How many lines of the three files hold each trap of an enterprise of
// 1.3.6.1.4.1 ("E.S", by its enterprise's last number and its specific
// number): the trap log, zrcorrd's forwards of the rule set, the console's.
std::map<std::string, int> byTrap(const std::vector<std::string>& lines, const std::string& marker) {
    static const std::regex trap("enterprise[ =]1\\.3\\.6\\.1\\.4\\.1\\.([0-9]+) generic[ =]6 specific[ =]([0-9]+)");
    std::map<std::string, int> n;
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.find(marker) != std::string::npos && std::regex_search(line, m, trap))
            ++n[m[1].str() + "." + m[2].str()];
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
        // The log and spool directories on one disk of their own, with what
        // the install put there, their owners and modes.
        ASSERT_EQ(0, system(("mkdir -p " + kDisk + " " + kSpool).c_str()));
        ASSERT_EQ(0, mount("qz-fulldisk", kDisk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m")) << strerror(errno);
        mounted_.push_back(kDisk);
        for (const std::string& dir : {kLog, kSpool}) {
            const std::string own = kDisk + dir.substr(dir.rfind('/'));
            ASSERT_EQ(0, system(("cp -a " + dir + " " + own).c_str()));
            ASSERT_EQ(0, mount(own.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr)) << strerror(errno);
            mounted_.push_back(dir);
        }
        // A trap log that keeps room: on a disk of its own, bound in its place.
        if (trapLogApart()) {
            ASSERT_EQ(0, system(("mkdir -p " + kApart).c_str()));
            ASSERT_EQ(0, mount("qz-traplog", kApart.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m"))
                << strerror(errno);
            mounted_.push_back(kApart);
            qztest::writeFile(kApart + "/trapd.log", qztest::readFile(kLog + "/trapd.log"), 0644);
            qztest::writeFile(kLog + "/trapd.log", qztest::readFile(kLog + "/trapd.log"), 0644);
            ASSERT_EQ(0, mount((kApart + "/trapd.log").c_str(), (kLog + "/trapd.log").c_str(), nullptr, MS_BIND,
                               nullptr))
                << strerror(errno);
            mounted_.push_back(kLog + "/trapd.log");
        }
        for (const std::string& setting : settings()) {
            const size_t eq = setting.find('=');
            ASSERT_EQ(0, setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1));
        }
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
        for (const std::string& setting : settings()) unsetenv(setting.substr(0, setting.find('=')).c_str());
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    }
    // The daemons' settings ("NAME=value", their environment).
    virtual std::vector<std::string> settings() const { return {}; }
    virtual bool trapLogApart() const { return false; }

    // The sender sends each inform not yet answered again, a second apart,
    // until every one is answered (or a minute has passed); answered counts
    // the answers by request id.
    static void resendUntilAnswered(InformSender& sender, const std::map<int, int>& specificOf,
                                    std::map<int, int>* answered) {
        for (int round = 0; round < 60; ++round) {
            int left = 0;
            for (const auto& [id, specific] : specificOf)
                if ((*answered)[id] == 0) {
                    sender.send(id, specific);
                    ++left;
                }
            if (left == 0) return;
            for (const auto& [id, n] : sender.answers(left, 1000)) (*answered)[id] += n;
        }
    }
    // Every trap named once in each of the three files (each as often as
    // `times` says when given), no line torn; what is not so in missing.
    bool onceInEach(const std::vector<std::string>& traps, std::string* missing,
                    const std::map<std::string, int>& times = {}) {
        std::string torn;
        missing->clear();
        const auto logLines = wholeLines(kLog + "/trapd.log", kTrapHead, &torn);
        const auto resultLines = wholeLines(kLog + "/zrcorrd.results", kResultHead, &torn);
        const auto consoleLines = wholeLines(kLog + "/evconsd.events", kTrapHead, &torn);
        std::map<std::string, int> logged = byTrap(logLines, ""),
                                   results = byTrap(resultLines, " " + kRuleSetName + " forward "),
                                   console = byTrap(consoleLines, " correlated forward ruleset=" + kRuleSetName + " ");
        for (const std::string& t : traps) {
            const int want = times.count(t) ? times.at(t) : 1;
            if (logged[t] != want) *missing += t + ": " + std::to_string(logged[t]) + " times in trapd.log\n";
            if (results[t] != want) *missing += t + ": " + std::to_string(results[t]) + " times in zrcorrd.results\n";
            if (console[t] != want) *missing += t + ": " + std::to_string(console[t]) + " times in evconsd.events\n";
        }
        *missing += torn;
        return missing->empty();
    }
    std::string daemonLogs() {
        return "--- trapd.log's end\n" + tail(kLog + "/trapd.log") + "--- zrcorrd.log\n" + tail(kLog + "/zrcorrd.log") +
               "--- evconsd.log\n" + tail(kLog + "/evconsd.log");
    }
    static std::string tail(const std::string& path) {
        const std::string text = qztest::readFile(path);
        return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
    }

    std::vector<std::string> mounted_;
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
    // ends once trapd has answered it, which it does only once its line is
    // in the trap log.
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
    // Room again: what was held is written, and the informs the full disk
    // left unanswered are taken as their senders send them again.
    ASSERT_EQ(0, unlink(kFiller.c_str()));
    int unanswered = 0;
    for (const auto& [pid, agent] : informs) {
        if (qztest::waitExit(pid, 90000) == 0) answered.push_back(agent);
        else ++unanswered;
    }
    EXPECT_EQ(0, unanswered) << "informs trapd never answered";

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

// trapd stopped (qzstop trapd, then qzstart trapd) or killed (the process
// manager starts it again) while the disk is full and it holds lines: the
// informs it took meanwhile are answered only once in the trap log, so none
// it answered is lost; the sender sends the others again once there is room.
TEST_F(FullLogDisk, AnInformAnsweredOutlivesAStopOrAKillOfTrapdOnAFullDisk) {
    enum class End { Stop, Kill };
    const struct {
        const char* name;
        End end;
        int first;  // the informs' specific numbers, from here
    } cases[] = {{"qzstop trapd, then qzstart trapd", End::Stop, 1}, {"kill -9 of trapd", End::Kill, 21}};
    constexpr int kInforms = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InformSender agent(162);
        std::map<int, int> specificOf, answered;
        std::vector<std::string> traps;
        for (int n = c.first; n < c.first + kInforms; ++n) {
            specificOf[1000 + n] = n;
            traps.push_back("99." + std::to_string(n));
        }
        {
            StreamReader reader;
            ASSERT_TRUE(reader.connected());
            ASSERT_TRUE(qztest::fillDisk(kFiller));
            // Plain traps until the trap log's last page is full too.
            const std::string logPath = kLog + "/trapd.log";
            for (int padding = 0;; ++padding) {
                ASSERT_LT(padding, 500) << "the trap log never filled";
                const size_t before = qztest::readFile(logPath).size();
                sendTo162(v1TrapDatagram(98, 100 + padding, "padding"));
                ASSERT_TRUE(untilTrap(reader, 100 + padding));
                if (qztest::readFile(logPath).size() == before) break;
            }
            for (const auto& [id, specific] : specificOf) agent.send(id, specific);
            // A plain trap after them: once it is on the stream, trapd took
            // (or left) every inform before it.
            sendTo162(v1TrapDatagram(98, 9000 + c.first, "after the informs"));
            ASSERT_TRUE(untilTrap(reader, 9000 + c.first));
            for (const auto& [id, n] : agent.answers(kInforms, 0)) answered[id] += n;
        }
        const pid_t before = runningPid("trapd");
        ASSERT_GT(before, 0);
        if (c.end == End::Stop) {
            const qztest::RunResult stop = tool("qzstop", {"trapd"});
            EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
            ASSERT_EQ(0, runningPid("trapd"));
            ASSERT_EQ(0, unlink(kFiller.c_str()));
            const qztest::RunResult start = tool("qzstart", {"trapd"});
            ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
        } else {
            ASSERT_EQ(0, kill(before, SIGKILL));
            ASSERT_EQ(0, unlink(kFiller.c_str()));
        }
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const pid_t now = runningPid("trapd");
                return now > 0 && now != before;
            },
            30000));
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        resendUntilAnswered(agent, specificOf, &answered);
        for (const auto& [id, specific] : specificOf) EXPECT_EQ(1, answered[id]) << "inform " << specific;
        std::string missing;
        int later = 0;
        const bool all = qztest::eventually(
            [&] {
                sendTo162(v1TrapDatagram(96, c.first * 1000 + ++later, "later"));
                return onceInEach(traps, &missing);
            },
            60000);
        EXPECT_TRUE(all) << missing << daemonLogs();
    }
}

// A long spell: the disk full while a burst of traps and informs goes
// through, trapd's log kept on a disk of its own that has room (so the
// informs are answered during the spell), the console allowed to hold only
// a few lines: past them it asks zrcorrd again once there is room, and
// zrcorrd held what its backlog could not take. Every inform answered, and
// every result in zrcorrd's file, is in the console's file once.
class LongFullSpell : public FullLogDisk {
protected:
    std::vector<std::string> settings() const override { return {"EVCONSD_EVENTS_HELD_LINES=50"}; }
    bool trapLogApart() const override { return true; }
};

void keepForward(zrCorrelationNotification* n, void* data) {
    auto* got = static_cast<std::set<std::string>*>(data);
    if (n->kind == 1 && n->pdu != nullptr && n->pdu->enterprise_length == 7)
        got->insert(std::to_string(n->pdu->enterprise[6]) + "." + std::to_string(n->pdu->specific_type));
    zrCorrelationFreeNotification(n);
}

// A client of zrcorrd for the rule set, as an application with a loop of its
// own has one: it reads when the session's descriptor is readable. forwarded
// holds the forwards' traps ("E.S").
class ForwardsClient {
public:
    ForwardsClient() {
        const char* sets[] = {kRuleSetName.c_str(), nullptr};
        session_ = zrCorrelationOpen(keepForward, &forwarded, sets, 0);
    }
    ~ForwardsClient() { close(); }
    bool open() const { return session_ != nullptr; }
    void close() {
        if (session_) zrCorrelationClose(session_);
        session_ = nullptr;
    }
    // Reads while the descriptor says there is more, waiting up to ms for
    // the first; false once the session ended.
    bool drain(int ms) {
        pollfd p{session_->fd, POLLIN, 0};
        while (poll(&p, 1, ms) > 0) {
            if (zrCorrelationRead(session_) != 0) return false;
            ms = 0;
        }
        return true;
    }
    // The traps of the enterprise up to last not forwarded, the first few.
    std::string absent(int enterprise, int last) const {
        std::string out;
        for (int i = 0; i <= last && out.size() < 400; ++i)
            if (!forwarded.count(std::to_string(enterprise) + "." + std::to_string(i)))
                out += " " + std::to_string(enterprise) + "." + std::to_string(i);
        return out;
    }

    std::set<std::string> forwarded;

private:
    zrCorrelationSession* session_ = nullptr;
};

// A burst of traps as fast as the station takes them, and none after it:
// the client of zrcorrd gets the burst's every trap, the last ones too, and
// each is once in the trap log and in zrcorrd's results.
TEST_F(FullLogDisk, EveryTrapOfABurstReachesAClientOfZrcorrdWithNoTrapAfterIt) {
    ForwardsClient client;
    ASSERT_TRUE(client.open()) << zrCorrelationErrno;
    constexpr int kTraps = 3000;
    std::string torn;
    auto logged = [&] { return byTrap(wholeLines(kLog + "/trapd.log", kTrapHead, &torn), "").size(); };
    // The client reads only once the burst is in, as an application busy
    // elsewhere for a moment does: what zrcorrd sent meanwhile waits in its
    // socket.
    for (int i = 0; i < kTraps; ++i) {
        sendTo162(v1TrapDatagram(94, i, "burst"));
        // No datagram is to be lost to a full receive buffer.
        if ((i + 1) % 500 == 0) {
            ASSERT_TRUE(qztest::eventually([&] { return logged() >= size_t(i + 1); }, 60000))
                << logged() << " of " << i + 1 << " logged\n"
                << daemonLogs();
        }
    }
    bool reading = true;
    const bool all = qztest::eventually(
        [&] { return (reading = client.drain(100)) && client.forwarded.size() >= size_t(kTraps); }, 60000);
    EXPECT_TRUE(all) << client.forwarded.size() << " forwarded" << (reading ? "" : ", the session ended")
                     << ", not:" << client.absent(94, kTraps - 1) << "\n"
                     << daemonLogs();
    std::vector<std::string> burst;
    for (int i = 0; i < kTraps; ++i) burst.push_back("94." + std::to_string(i));
    std::string wrong;
    const bool once = qztest::eventually(
        [&] {
            wrong.clear();
            const auto inLog = byTrap(wholeLines(kLog + "/trapd.log", kTrapHead, &wrong), "");
            const auto inResults = byTrap(wholeLines(kLog + "/zrcorrd.results", kResultHead, &wrong),
                                          " " + kRuleSetName + " forward ");
            for (const std::string& t : burst) {
                if (inLog.count(t) == 0 || inLog.at(t) != 1) wrong += t + ": not once in trapd.log\n";
                if (inResults.count(t) == 0 || inResults.at(t) != 1) wrong += t + ": not once in zrcorrd.results\n";
            }
            return wrong.empty();
        },
        60000);
    EXPECT_TRUE(once) << wrong.substr(0, 4000) << daemonLogs();
}

TEST_F(LongFullSpell, EveryStageResumesFromWhatTheOneBeforeItKept) {
    // zrcorrd's forwards as a client of its own gets them: once the burst's
    // last is there, zrcorrd has taken the whole burst.
    ForwardsClient client;
    ASSERT_TRUE(client.open()) << zrCorrelationErrno;
    std::set<std::string>& forwarded = client.forwarded;
    auto drain = [&](int ms) { return client.drain(ms); };

    ASSERT_TRUE(qztest::fillDisk(kFiller));
    constexpr int kTraps = 3000, kInforms = 100;
    InformSender agent(162);
    std::map<int, int> specificOf, answered;
    std::vector<std::string> informs;
    for (int i = 0; i < kTraps; ++i) {
        sendTo162(v1TrapDatagram(97, i, "burst"));
        if (i % (kTraps / kInforms) == 0) {
            // An inform's specific number is its OID's last arc: one byte.
            const int n = 20 + i / (kTraps / kInforms);
            specificOf[2000 + n] = n;
            informs.push_back("99." + std::to_string(n));
            agent.send(2000 + n, n);
        }
        // A burst as fast as the station takes it, no faster: no datagram
        // is to be lost to a full receive buffer.
        if (i % 100 == 99) {
            ASSERT_TRUE(qztest::eventually([&] { return drain(10) && forwarded.size() + 400 >= size_t(i); }, 60000))
                << forwarded.size() << " forwarded\n"
                << daemonLogs();
        }
    }
    sendTo162(v1TrapDatagram(97, kTraps, "the burst's end"));
    for (const auto& [id, n] : agent.answers(kInforms, 0)) answered[id] += n;
    // Room again with the burst taken but for its last few hundred: what
    // was held is written, the console asks zrcorrd again.
    ASSERT_EQ(0, unlink(kFiller.c_str()));
    const std::string last = "97." + std::to_string(kTraps);
    bool reading = true;
    // No trap comes after the burst: its last ones reach the client all the
    // same.
    ASSERT_TRUE(qztest::eventually([&] { return (reading = drain(100)) && forwarded.count(last) > 0; }, 120000))
        << forwarded.size() << " forwarded" << (reading ? "" : ", the session ended") << ", not: " << [&] {
               std::string absent = client.absent(97, kTraps);
               for (const std::string& i : informs)
                   if (!forwarded.count(i) && absent.size() < 800) absent += " " + i;
               return absent;
           }() << "\n"
        << tool("qzstatus").out << daemonLogs();
    client.close();
    resendUntilAnswered(agent, specificOf, &answered);
    for (const auto& [id, specific] : specificOf) EXPECT_EQ(1, answered[id]) << "inform " << specific;
    // Every inform once in each file, and every trap of the burst too.
    std::vector<std::string> all = informs;
    for (int i = 0; i <= kTraps; ++i) all.push_back("97." + std::to_string(i));
    std::string missing;
    const bool whole = qztest::eventually([&] { return onceInEach(all, &missing); }, 120000);
    EXPECT_TRUE(whole) << missing.substr(0, 4000) << daemonLogs();
    // The console did go past what it may hold and asked again, zrcorrd
    // held results its backlog could not take, and nothing was missed.
    const std::string consoleLog = qztest::readFile(kLog + "/evconsd.log");
    EXPECT_NE(std::string::npos, consoleLog.find("are asked of zrcorrd again once there is room")) << consoleLog;
    EXPECT_EQ(std::string::npos, consoleLog.find("were missed")) << consoleLog;
    EXPECT_NE(std::string::npos, qztest::readFile(kLog + "/zrcorrd.log").find("cannot write the backlog of results"))
        << daemonLogs();
}

}  // namespace
