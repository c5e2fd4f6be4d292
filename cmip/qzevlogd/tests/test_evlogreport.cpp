// evlogreport against qzevlogd, all real: traps sent by snmptrap -v1 through
// trapd, lasttrap's event and the events of a test sender through pmd give
// the report file "ascii.log" of the golden one (the title of the first
// entry, the label widths, times in universal, local and offset form, the
// generic trap names, bindings, text and hexadecimal arguments, a missing
// argument); -f keeps the status-change events; -l prints the logged times;
// the validation line; and a silent postmaster ends the report after the
// silence setting.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "qzsnmp_trapstream.h"
#include "svc_fixture.h"

namespace {

QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType kSysName[] = {1, 3, 6, 1, 2, 1, 1, 5};
const char kDaemonLog[] = "/usr/QZ/log/qzevlogd.log";
const std::string kRule(72, '-');

int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

class EvlogreportAgainstQzevlogd : public svctest::Manager {
protected:
    void beforePmd() override {
        const std::string header = "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n";
        const std::string entry =
            "0:00000001:1.2.124.360501.3.13:*:YNNNNNNNNNY:QZs_ACMOT:QZs_CMOT_TCP:ems_sieve_agent::127.0.0.1:here:\n";
        qztest::writeFile("/usr/QZ/conf/qzors", header + entry);
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    }
    void SetUp() override {
        svctest::Manager::SetUp();
        if (HasFatalFailure()) return;
        trapPort_ = qztest::freeLoopbackPort();
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(trapPort_), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000));
        daemon_ = qztest::startProgram({qztest::binPath("qzevlogd")});
        ASSERT_TRUE(qztest::eventually(
            [] {
                const std::string l = qztest::readFile(kDaemonLog);
                return l.find("Bound to the postmaster") != std::string::npos &&
                       l.find("Reading trapd's stream") != std::string::npos;
            },
            60000))
            << qztest::readFile(kDaemonLog);
        // trapd passes traps to the readers it has accepted: wait for ours.
        ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 30000));
    }
    void TearDown() override {
        if (daemon_ > 0) {
            kill(daemon_, SIGCONT);
            qztest::stopProgram(daemon_);
        }
        if (trapd_ > 0) qztest::stopProgram(trapd_);
        svctest::Manager::TearDown();
    }
    void trap(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(trapPort_)};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        ASSERT_EQ(r.exitCode(), 0) << r.err;
    }
    // A confirmed event report of the test sender, answered once logged.
    void report(const QZcEventType& type, const QZcGenTime& when, const QZcEventInfo* info) {
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, kSystem};
        std::string name = "router1";
        QZcRelativeDistinguishedName rdn{};
        rdn.n = 1;
        rdn.ava[0].attributeType = {8, kSysName};
        rdn.ava[0].attributeValue.t = QZC_VAL_OS;
        rdn.ava[0].attributeValue.u.os.t = QZC_OS_STRING;
        rdn.ava[0].attributeValue.u.os.u.string = {7, reinterpret_cast<uint8_t*>(&name[0])};
        QZcObjectInstance oi{};
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        QZcObject object{&oc, &oi};
        QZcGenTime t = when;
        QZcOpParmsPair vv[3] = {{QZC_KW_EVENT_TIME, reinterpret_cast<QZcOpVarType>(&t)}, {0, nullptr}, {0, nullptr}};
        if (info) vv[1] = {QZC_KW_EVENT_INFO, reinterpret_cast<QZcOpVarType>(const_cast<QZcEventInfo*>(info))};
        char destination[] = "ems_sieve_agent";
        QZcEventType ty = type;
        QZcRcvHandle h = -1;
        int32_t status = 0;
        int32_t id = QZcEventReq(manager_, &object, 1, &ty, destination, vv, &h, &status);
        ASSERT_GE(id, 0) << status;
        pollfd p{sd_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 60000), 1) << qztest::readFile(kDaemonLog);
        confirmation(QZC_FU_EVENT, id);
    }
    qztest::RunResult evlogreport(const std::vector<std::string>& args, const std::string& dir,
                                  const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, qztest::binPath("evlogreport")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", env, 120000);
    }
    // The report of a fresh directory once it holds n entries.
    std::string reportOf(int n, const std::vector<std::string>& args = {}, qztest::RunResult* run = nullptr) {
        std::string got;
        qztest::RunResult last;
        qztest::eventually(
            [&] {
                const std::string dir = qztest::makeTempDir("evlogreport");
                last = evlogreport(args, dir);
                got = qztest::readFile(dir + "/ascii.log");
                return count(got, kRule) >= n;
            },
            60000);
        EXPECT_EQ(count(got, kRule), n) << got << last.out << qztest::readFile(kDaemonLog);
        if (run) *run = last;
        return got;
    }
    uint16_t trapPort_ = 0;
    pid_t trapd_ = -1, daemon_ = -1;
};

// The parts of the report that the moment of the run decides (the times of
// the traps and of lasttrap's event, which are when they came) and this
// station's address, named.
std::string normalised(const std::string& report, const std::string& station) {
    std::string out;
    size_t at = 0;
    while (at < report.size()) {
        size_t next = report.find(kRule, at + 1);
        if (next == std::string::npos) next = report.size();
        std::string entry = report.substr(at, next - at);
        if (entry.find("SNMP(") != std::string::npos || entry.find("59413.2.2.6.6") != std::string::npos)
            entry = std::regex_replace(entry, std::regex("(Event Time:             )[^\n]*"), "$1<when it came>");
        out += entry;
        at = next;
    }
    return std::regex_replace(out, std::regex("=" + std::regex_replace(station, std::regex("\\."), "\\.") + "\n"),
                              "=<station>\n");
}

TEST_F(EvlogreportAgainstQzevlogd, TrapsLasttrapAndEventsInTheReportFile) {
    // Traps: link down with two bindings, cold start, enterprise specific 17,
    // and a generic number no trap has.
    trap({".1.3.6.1.4.1.99.77", "10.1.2.3", "2", "0", "4242", ".1.3.6.1.2.1.2.2.1.1.2", "i", "2",
          ".1.3.6.1.2.1.1.5.0", "s", "ab1"});
    trap({".1.3.6.1.4.1.99.77", "10.1.2.4", "0", "0", "7"});
    trap({".1.3.6.1.4.1.99.77", "10.1.2.5", "6", "17", "99", ".1.3.6.1.4.1.99.77.3", "a", "192.168.1.9"});
    trap({".1.3.6.1.4.1.99.77", "10.1.2.6", "9", "0", "1"});
    // The order of the log is the order they came: the traps first.
    reportOf(4);
    qztest::RunResult last = qztest::runProgram({qztest::binPath("lasttrap"), "-l", "7"});
    ASSERT_EQ(last.exitCode(), 0) << last.err;
    reportOf(5);

    QZcEventType local{}, status{};
    local.t = QZC_LOCAL_FORM;
    local.u.localForm = 3;
    status.t = QZC_GLOBAL_FORM;
    status.u.globalForm = {11, kStatusChange};
    // Text (an OCTET STRING), an INTEGER written in hexadecimal, none.
    unsigned char text[32], seven[8];
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_STRING;
    v.u.os.u.string = {9, reinterpret_cast<uint8_t*>(const_cast<char*>("disk full"))};
    const QZcEventInfo textInfo{1, QZcEncode(&v, text, sizeof text), text};
    v.u.os.t = QZC_OS_NUMBER;
    v.u.os.u.number = 7;
    const QZcEventInfo hexInfo{1, QZcEncode(&v, seven, sizeof seven), seven};
    report(local, QZcGenTime{46, 24, 18, 7, 3, 1992, 0, 0, 0, 1}, &textInfo);
    report(status, QZcGenTime{5, 4, 3, 7, 3, 2003, 0, 0, 0, 1}, &hexInfo);
    // The postmaster's protocol carries tenths of a second.
    report(local, QZcGenTime{9, 8, 7, 7, 3, 2000, 200, 0, 0, 0}, nullptr);
    // A universal time with its offset keeps it through the log and back.
    report(local, QZcGenTime{30, 15, 22, 31, 11, 2026, 0, 30, 5, 1}, &textInfo);

    qztest::RunResult run;
    const std::string got = reportOf(9, {"-l"}, &run);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 27), "validate_filter returns: 0\n") << run.out;
    EXPECT_NE(run.out.find("get_events returns "), std::string::npos) << run.out;
    EXPECT_EQ(count(run.out, "LOGGED TIME: \n  GENERALIZED TIME: hour:minute:sec:msec = "), 9) << run.out;
    EXPECT_EQ(count(run.out, "  LINKED_ID:  "), 10) << run.out;

    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    qztest::RunResult ip = qztest::runProgram({"/usr/bin/getent", "ahostsv4", host});
    const std::string station = ip.out.substr(0, ip.out.find(' '));
    const std::string normal = normalised(got, station);
    const std::string golden = std::string(QZE_GOLDEN_DIR) + "/evlogreport_qzevlogd_ascii.log";
    if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(golden, normal);
    EXPECT_EQ(normal, qztest::readFile(golden));

    // -f: the status-change events alone.
    const std::string filtered = reportOf(1, {"-f"});
    EXPECT_NE(filtered.find("Event Type:             1.3.6.1.4.1.59413.2.2.6.9"), std::string::npos) << filtered;
    EXPECT_NE(filtered.find("0x020107"), std::string::npos) << filtered;
}

TEST_F(EvlogreportAgainstQzevlogd, ASilentPostmasterEndsTheReportAfterTheSilence) {
    // The agent stopped: the get reaches it and nothing comes back.
    ASSERT_EQ(kill(daemon_, SIGSTOP), 0);
    const std::string dir = qztest::makeTempDir("evlogreport");
    qztest::RunResult r = evlogreport({}, dir, {"EVLOGREPORT_SILENCE=2"});
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 27), "validate_filter returns: 0\n") << r.out;
    EXPECT_EQ(r.out.find("LINKED_ID"), std::string::npos) << r.out;
    struct stat st {};
    EXPECT_NE(lstat((dir + "/ascii.log").c_str(), &st), 0);
    ASSERT_EQ(kill(daemon_, SIGCONT), 0);

    for (const char* bad : {"EVLOGREPORT_SILENCE=0", "EVLOGREPORT_SILENCE=soon"}) {
        qztest::RunResult refused = evlogreport({}, dir, {bad});
        EXPECT_EQ(refused.exitCode(), 1) << bad;
        EXPECT_NE(refused.err.find("EVLOGREPORT_SILENCE"), std::string::npos) << refused.err;
    }
}

TEST_F(EvlogreportAgainstQzevlogd, TrapsThatCameWhileItWasKilledAreLoggedAfterItsRestart) {
    trap({".1.3.6.1.4.1.99.77", "10.1.2.3", "6", "1", "1"});
    reportOf(1);
    ASSERT_EQ(kill(daemon_, SIGKILL), 0);
    qztest::waitExit(daemon_, 60000);
    trap({".1.3.6.1.4.1.99.77", "10.1.2.3", "6", "2", "2"});
    trap({".1.3.6.1.4.1.99.77", "10.1.2.3", "6", "3", "3"});
    daemon_ = qztest::startProgram({qztest::binPath("qzevlogd")});
    const std::string got = reportOf(3);
    // Each once, in the order trapd passed them on.
    std::vector<std::string> specific;
    for (size_t at = got.find("SNMP Specific Trap:     "); at != std::string::npos;
         at = got.find("SNMP Specific Trap:     ", at + 1))
        specific.push_back(got.substr(at + 24, 1));
    EXPECT_EQ(specific, (std::vector<std::string>{"1", "2", "3"})) << got;
}

}  // namespace
