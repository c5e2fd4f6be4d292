// The event console keeps every result across restarts, with the real
// trapd, zrcorrd and evconsd: under a stream of traps, zrcorrd or evconsd is
// killed (kill -9) and started again at once, as the process manager would,
// and the console ends with exactly the results zrcorrd's results file has;
// where zrcorrd no longer kept what the console missed, the console says how
// many, in its log and to the operator.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "live_chain.h"
#include "trap_datagram.h"

namespace {

const char kConsoleEvents[] = "/usr/QZ/log/evconsd.events";
const char kConsoleLog[] = "/usr/QZ/log/evconsd.log";
const char kResults[] = "/usr/QZ/log/zrcorrd.results";
const char kAsked[] = "asked zrcorrd for the results of every rule set";

const char kRuleSet[] =
    "R RuleSet E\n"
    "stream 0\n"
    "E Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n";

// The stream's traps have specific numbers from here on; the warm-up's are
// below.
constexpr int kFirst = 1000;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// How often each of the stream's traps (or each trap from `from` on) was
// forwarded, by the lines of a file that hold marker.
std::map<int, int> forwardsIn(const std::string& path, const std::string& marker, int from = kFirst) {
    std::map<int, int> seen;
    static const std::regex specific(" specific=([0-9]+)");
    std::smatch m;
    size_t at = 0;
    const std::string all = qztest::readFile(path);
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) break;
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.find(marker) == std::string::npos || !std::regex_search(line, m, specific)) continue;
        const int n = std::stoi(m[1]);
        if (n >= from) ++seen[n];
    }
    return seen;
}

class ConsoleResume : public livechain::LiveChain {
protected:
    void SetUp() override {
        LiveChain::SetUp();
        if (HasFatalFailure()) return;
        startConsole();
    }
    void TearDown() override {
        stream_ = false;
        if (sender_.joinable()) sender_.join();
        if (console_ > 0) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(console_)));
        }
        LiveChain::TearDown();
        // A sanitizer's report goes to each daemon's log (its standard error).
        for (const std::string& log : {qztest::readFile(kConsoleLog), daemonLog()}) {
            EXPECT_EQ(std::string::npos, log.find("Sanitizer")) << log;
            EXPECT_EQ(std::string::npos, log.find("runtime error")) << log;
        }
    }
    std::map<std::string, std::string> ruleSets() override { return {{"stream.rs", kRuleSet}}; }
    std::vector<std::string> env() override { return zrcorrdEnv_; }

    void startConsole() {
        const size_t before = count(qztest::readFile(kConsoleLog), kAsked);
        console_ = qztest::startProgram({qztest::binPath("evconsd")}, consoleEnv_);
        ASSERT_GT(console_, 0);
        ASSERT_TRUE(qztest::eventually([&] { return count(qztest::readFile(kConsoleLog), kAsked) > before; }, 20000))
            << qztest::readFile(kConsoleLog);
    }
    void startZrcorrd() {
        const size_t before = count(daemonLog(), "reading traps from trapd");
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
        ASSERT_TRUE(qztest::eventually([&] { return count(daemonLog(), "reading traps from trapd") > before; }, 20000))
            << daemonLog();
    }
    static void killNow(pid_t* p) {
        ASSERT_EQ(0, kill(*p, SIGKILL));
        qztest::waitExit(*p, 20000);
        *p = -1;
    }
    void send(int specific) {
        const std::string d = v1TrapDatagram(4242, specific, "t" + std::to_string(specific));
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(fd);
    }
    // Until the console has its first forward: it asked from now, and
    // zrcorrd takes the request between two traps.
    void warmUp() {
        int sent = 0;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                if (qztest::readFile(kConsoleEvents).find("correlated forward") != std::string::npos) return true;
                send(++sent);
                return false;
            },
            30000))
            << qztest::readFile(kConsoleLog) << daemonLog();
    }
    // The stream: traps kFirst.. kFirst + n - 1 sent by a thread of their own,
    // one every few milliseconds, each hundred taken by trapd before the next go.
    void startStream(int n) {
        stream_ = true;
        sender_ = std::thread([this, n] {
            for (int i = 0; i < n && stream_; ++i) {
                send(kFirst + i);
                if (i % 100 == 99)
                    (void)qztest::eventually(
                        [&] {
                            return !stream_ ||
                                   count(qztest::readFile("/usr/QZ/log/trapd.log"), "\n") >= trapLogAtStart_ + i;
                        },
                        20000);
                // The stream's pace, a trap every two milliseconds: the kill
                // comes while it flows.
                usleep(2000);
            }
        });
    }
    // Waits until zrcorrd forwarded some of the stream.
    void untilForwarded(size_t n) {
        ASSERT_TRUE(qztest::eventually([&] { return forwardsIn(kResults, " stream.rs forward ").size() >= n; }, 30000))
            << daemonLog();
    }
    // Every trap of the stream forwarded, and the console holding exactly
    // the forwards the results file has, each as often.
    void expectConsoleEqualsResults(int n) {
        stream_ = true;
        if (sender_.joinable()) sender_.join();
        ASSERT_TRUE(qztest::eventually(
            [&] { return forwardsIn(kResults, " stream.rs forward ").size() == size_t(n); }, 60000))
            << daemonLog();
        std::map<int, int> results, console;
        const bool same = qztest::eventually(
            [&] {
                results = forwardsIn(kResults, " stream.rs forward ");
                console = forwardsIn(kConsoleEvents, " correlated forward ruleset=stream.rs ");
                return results == console;
            },
            30000);
        size_t inResults = 0, inConsole = 0;
        for (const auto& [k, v] : results) inResults += size_t(v);
        for (const auto& [k, v] : console) inConsole += size_t(v);
        EXPECT_TRUE(same) << inConsole << " forwards in the console, " << inResults << " in zrcorrd.results\n"
                          << qztest::readFile(kConsoleLog) << daemonLog();
        std::vector<int> absent;
        for (const auto& [k, v] : results)
            if (!console.count(k)) absent.push_back(k);
        EXPECT_TRUE(absent.empty()) << absent.size() << " forwards never reached the console, the first "
                                    << (absent.empty() ? 0 : absent.front());
        EXPECT_EQ(std::string::npos, qztest::readFile(kConsoleLog).find("missed")) << qztest::readFile(kConsoleLog);
    }

    pid_t console_ = -1;
    std::vector<std::string> zrcorrdEnv_, consoleEnv_;
    std::thread sender_;
    std::atomic<bool> stream_{false};
    size_t trapLogAtStart_ = 0;
};

TEST_F(ConsoleResume, AKilledZrcorrdStartedAgainCostsTheConsoleNoResult) {
    warmUp();
    if (HasFatalFailure()) return;
    trapLogAtStart_ = count(qztest::readFile("/usr/QZ/log/trapd.log"), "\n");
    startStream(1500);
    untilForwarded(300);
    if (HasFatalFailure()) return;
    killNow(&zrcorrd_);
    startZrcorrd();
    if (HasFatalFailure()) return;
    expectConsoleEqualsResults(1500);
}

TEST_F(ConsoleResume, AKilledConsoleStartedAgainKeepsEveryResultOnce) {
    warmUp();
    if (HasFatalFailure()) return;
    trapLogAtStart_ = count(qztest::readFile("/usr/QZ/log/trapd.log"), "\n");
    startStream(1500);
    ASSERT_TRUE(qztest::eventually(
        [] { return forwardsIn(kConsoleEvents, " correlated forward ruleset=stream.rs ").size() >= 300; }, 30000))
        << qztest::readFile(kConsoleLog);
    killNow(&console_);
    // The stream goes on while the console is away.
    const size_t away = forwardsIn(kResults, " stream.rs forward ").size();
    untilForwarded(away + 200);
    if (HasFatalFailure()) return;
    startConsole();
    if (HasFatalFailure()) return;
    expectConsoleEqualsResults(1500);
}

// zrcorrd keeps little (files of 4 KiB): a console away while many results
// come is given what is still kept and told how many it missed, and so is
// the operator; the kept and the missed together are every result.
class SmallBacklog : public ConsoleResume {
protected:
    void SetUp() override {
        zrcorrdEnv_ = {"ZRCORRD_BACKLOG_BYTES=4096"};
        ConsoleResume::SetUp();
    }
};

TEST_F(SmallBacklog, ResultsNoLongerKeptAreSaidToTheOperator) {
    warmUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(console_)));
    console_ = -1;
    const size_t before = forwardsIn(kResults, " stream.rs forward ").size();
    ASSERT_EQ(0u, before);
    trapLogAtStart_ = count(qztest::readFile("/usr/QZ/log/trapd.log"), "\n");
    startStream(400);
    stream_ = true;
    sender_.join();
    untilForwarded(400);
    if (HasFatalFailure()) return;
    startConsole();
    if (HasFatalFailure()) return;
    static const std::regex said("([0-9]+) results of the rule sets after result [0-9]+ were missed");
    std::smatch m;
    std::string log;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            log = qztest::readFile(kConsoleLog);
            return std::regex_search(log, m, said);
        },
        20000))
        << log;
    const int missed = std::stoi(m[1]);
    EXPECT_GT(missed, 0);
    // The rest comes: what the console kept and what it missed are every
    // result (the warm-up's among them).
    auto all = [](const char* path, const char* marker) {
        size_t n = 0;
        for (const auto& [k, v] : forwardsIn(path, marker, 0)) n += size_t(v);
        return n;
    };
    const size_t results = all(kResults, " stream.rs forward ");
    ASSERT_TRUE(qztest::eventually(
        [&] { return all(kConsoleEvents, " correlated forward ruleset=stream.rs ") + size_t(missed) == results; },
        20000))
        << all(kConsoleEvents, " correlated forward ruleset=stream.rs ") << " kept, " << missed << " missed, "
        << results << " results";
    // The newest of them are those kept.
    EXPECT_EQ(1u, forwardsIn(kConsoleEvents, " correlated forward ruleset=stream.rs ").count(kFirst + 399));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile("/usr/QZ/log/trapd.log")
                       .find("the event console missed " + std::to_string(missed) + " results of the rule sets") !=
                   std::string::npos;
        },
        20000))
        << qztest::readFile("/usr/QZ/log/trapd.log");
}

// The console's file on a small disk that fills (a file of its own bound in
// its place), and a console that may hold only a few lines: past them it
// ends its session and, once the held lines are written, asks zrcorrd again
// from the last it kept, so it ends with every result once.
class FullEventsDisk : public ConsoleResume {
protected:
    void prepare() override {
        mkdir(kDisk, 0755);
        mounted_ = mount("qz-consolelog", kDisk, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
        ASSERT_TRUE(mounted_) << strerror(errno);
        qztest::writeFile(std::string(kDisk) + "/events", "", 0644);
        qztest::writeFile(kConsoleEvents, "", 0644);
        bound_ = mount((std::string(kDisk) + "/events").c_str(), kConsoleEvents, nullptr, MS_BIND, nullptr) == 0;
        ASSERT_TRUE(bound_) << strerror(errno);
        consoleEnv_ = {"EVCONSD_EVENTS_HELD_LINES=5"};
    }
    void TearDown() override {
        ConsoleResume::TearDown();
        if (bound_) umount2(kConsoleEvents, MNT_DETACH);
        if (mounted_) umount2(kDisk, MNT_DETACH);
    }
    // The disk fills after the warm-up, n traps come; once the console said
    // it will ask again, room: it ends with every result once.
    void asksAgainForWhatItCouldNotHold(int n) {
        warmUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::fillDisk(kFiller));
        trapLogAtStart_ = count(qztest::readFile("/usr/QZ/log/trapd.log"), "\n");
        startStream(n);
        stream_ = true;
        sender_.join();
        ASSERT_TRUE(qztest::eventually(
            [] {
                return qztest::readFile(kConsoleLog).find("are asked of zrcorrd again once there is room") !=
                       std::string::npos;
            },
            30000))
            << qztest::readFile(kConsoleLog);
        ASSERT_EQ(0, unlink(kFiller));
        expectConsoleEqualsResults(n);
        EXPECT_TRUE(std::regex_search(qztest::readFile(kConsoleEvents),
                                      std::regex(" - the disk was full from .*: 5 lines were held and written late, "
                                                 "the results from the first it could not hold on were asked of "
                                                 "zrcorrd again\n")))
            << qztest::readFile(kConsoleEvents);
    }
    static constexpr const char* kDisk = "/tmp/console-disk";
    static constexpr const char* kFiller = "/tmp/console-disk/filler";
    bool mounted_ = false, bound_ = false;
};

// zrcorrd's backlog of results on the same full disk as the console's file,
// as both are on a full /usr/QZ: what the console could not hold is asked of
// zrcorrd again, which held in memory what its backlog could not take.
class FullSharedDisk : public FullEventsDisk {
protected:
    void prepare() override {
        FullEventsDisk::prepare();
        if (HasFatalFailure()) return;
        const std::string own = std::string(kDisk) + "/zrcorrd";
        ASSERT_EQ(0, mkdir(own.c_str(), 0700));
        mkdir("/usr/QZ/spool", 0755);
        mkdir(kSpool, 0700);
        spoolBound_ = mount(own.c_str(), kSpool, nullptr, MS_BIND, nullptr) == 0;
        ASSERT_TRUE(spoolBound_) << strerror(errno);
    }
    void TearDown() override {
        FullEventsDisk::TearDown();
        if (spoolBound_) umount2(kSpool, MNT_DETACH);
    }
    static constexpr const char* kSpool = "/usr/QZ/spool/zrcorrd";
    bool spoolBound_ = false;
};

TEST_F(FullEventsDisk, TheConsoleAsksAgainForWhatItCouldNotHold) { asksAgainForWhatItCouldNotHold(60); }

TEST_F(FullSharedDisk, TheConsoleAsksAgainAndZrcorrdHeldWhatItsBacklogCouldNotTake) {
    asksAgainForWhatItCouldNotHold(300);
    EXPECT_NE(std::string::npos, daemonLog().find("cannot write the backlog of results (No space left on device)"))
        << daemonLog();
    EXPECT_NE(std::string::npos, daemonLog().find("the backlog of results is written again")) << daemonLog();
}

}  // namespace
