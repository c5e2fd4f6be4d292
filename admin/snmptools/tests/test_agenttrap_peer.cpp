// agenttrap beside net-snmp's snmptrap, both sending to Debian's snmptrapd:
// the trap daemon logs the same line for both.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "snmptools_fixture.h"

namespace {

using snmptoolstest::lines;
using snmptoolstest::tool;

// Starts a real snmptrapd on a loopback port for each fixture test and reads the traps back from
// its log, one formatted line per trap. The tests send through agenttrap_unsecure, and in the
// comparison through snmptrap as well, and pick log lines by arrival number. Every send is
// therefore waited for before the next one goes out. The last test uses neither the fixture nor a
// daemon.
class TrapPeer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(snmptoolstest::loadMib(&why)) << why;
        ASSERT_EQ(0, access("/usr/sbin/snmptrapd", X_OK)) << "snmptrapd missing: run tools/setup-deps.sh";
        dir_ = qztest::makeTempDir("snmptrapd");
        // Without this, snmptrapd drops traps whose community its configuration does not
        // authorize, and no line would ever be logged.
        qztest::writeFile(dir_ + "/snmptrapd.conf", "disableAuthorization yes\n");
        port_ = qzsnmptest::freeLoopbackUdpPort();
        log_ = dir_ + "/traps.log";
        // -f keeps the daemon in the foreground, so pid_ is the process that TearDown has to stop.
        // -n, -On and the missing MIB directory keep addresses and object identifiers numeric, so
        // the lines do not depend on name lookups or installed MIBs. The bars in the -F format are
        // what DefaultedFields splits at.
        pid_ = qztest::startProgram({"/usr/sbin/snmptrapd", "-f", "-n", "-On", "-C", "-c", dir_ + "/snmptrapd.conf",
                                     "-M", "/nonexistent", "-F", "TRAP %a|%N|%w|%q|%T|%v\n", "-Lf", log_,
                                     "udp:127.0.0.1:" + std::to_string(port_)},
                                    {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist"});
        ASSERT_GT(pid_, 0);
        uint16_t port = port_;
        // UDP offers no connection to probe with, so the check tries to bind the port itself: a
        // failing bind means that the daemon holds it by now. A trap sent earlier would be lost,
        // as nothing repeats it.
        auto listening = [port] {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(port);
            bool taken = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0;
            close(fd);
            return taken;
        };
        ASSERT_TRUE(qztest::eventually(listening, 15000));
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }

    std::vector<std::string> traps() {
        std::vector<std::string> out;
        // The prefix from the -F format separates trap lines from the daemon's own messages in the
        // same log. The log is read from its start on each call, so positions stay stable as it
        // grows.
        for (const std::string& l : lines(qztest::readFile(log_)))
            if (l.compare(0, 5, "TRAP ") == 0) out.push_back(l);
        return out;
    }
    // Waits for the n-th trap line and returns it.
    std::string trapNumber(size_t n) {
        std::string got;
        // The result of the wait is dropped: after 15 seconds without an n-th line the string
        // stays empty, and the caller has to notice that. Counting starts at 1.
        qztest::eventually(
            [&] {
                std::vector<std::string> t = traps();
                if (t.size() < n) return false;
                got = t[n - 1];
                return true;
            },
            15000);
        return got;
    }

    std::string dir_, log_;
    uint16_t port_ = 0;
    // TearDown runs even when an assertion in SetUp fails, and -1 tells it that there is no daemon
    // to stop.
    pid_t pid_ = -1;
};

TEST_F(TrapPeer, TheSameTrapIsLoggedTheSame) {
    // Both lists follow the host argument: enterprise, agent address, generic number, specific
    // number, time-stamp, then a name, type and value for each variable.
    struct Case {
        std::vector<std::string> ours, theirs;
    };
    // The first case pairs each type word of agenttrap with snmptrap's letter, and MIB names with
    // plain numbers. The last one checks that 0x10 is read as 16, and that 4294967294, one below
    // the value that asks for the default, is sent as it stands.
    const std::vector<Case> cases = {
        {{".1.3.6.1.4.1.8072.4", "10.1.2.3", "6", "17", "12345", "sysDescr.0", "OctetString", "hello trap",
          "ifIndex.2", "INTEGER", "-7", "sysObjectID.0", "ObjectID", "enterprises.8072.3", "ipAdEntAddr.10.1.2.3",
          "IpAddress", "10.1.2.3", "ifInOctets.2", "Counter", "99", "ifSpeed.2", "Gauge", "1000", "sysUpTime.0",
          "TimeTicks", "500", "ifPhysAddress.2", "HexString", "00 1A 2B"},
         {".1.3.6.1.4.1.8072.4", "10.1.2.3", "6", "17", "12345", ".1.3.6.1.2.1.1.1.0", "s", "hello trap",
          ".1.3.6.1.2.1.2.2.1.1.2", "i", "-7", ".1.3.6.1.2.1.1.2.0", "o", ".1.3.6.1.4.1.8072.3",
          ".1.3.6.1.2.1.4.20.1.1.10.1.2.3", "a", "10.1.2.3", ".1.3.6.1.2.1.2.2.1.10.2", "c", "99",
          ".1.3.6.1.2.1.2.2.1.5.2", "u", "1000", ".1.3.6.1.2.1.1.3.0", "t", "500", ".1.3.6.1.2.1.2.2.1.6.2", "x",
          "001A2B"}},
        // generic trap numbers, the agent address defaulted to the sender's
        {{"enterprises.8072.4", "", "3", "0", "0"}, {".1.3.6.1.4.1.8072.4", "127.0.0.1", "3", "0", "0"}},
        {{"1.3.6.1.4.1.8072.4", "127.0.0.1", "9", "0x10", "4294967294"},
         {".1.3.6.1.4.1.8072.4", "127.0.0.1", "9", "16", "4294967294"}},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        std::vector<std::string> a{"-p", std::to_string(port_), "-c", "public", "127.0.0.1"};
        a.insert(a.end(), c.ours.begin(), c.ours.end());
        qztest::RunResult o = tool("agenttrap_unsecure", a);
        ASSERT_EQ(0, o.exitCode()) << o.err;
        EXPECT_EQ("", o.out);
        std::string mine = trapNumber(++n);
        std::vector<std::string> t{"-v1", "-c", "public", "-M", "/nonexistent", "127.0.0.1:" + std::to_string(port_)};
        t.insert(t.end(), c.theirs.begin(), c.theirs.end());
        std::vector<std::string> argv{"/usr/bin/snmptrap"};
        argv.insert(argv.end(), t.begin(), t.end());
        qztest::RunResult r = qztest::runProgram(argv, "", {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        std::string theirs = trapNumber(++n);
        // trapNumber gives an empty string on a timeout, so two lost traps would compare equal
        // without this check.
        EXPECT_FALSE(mine.empty());
        EXPECT_EQ(theirs, mine);
    }
}

// Fields given as "" take the library's defaults: the station's enterprise,
// the station's own address and its up-time.
TEST_F(TrapPeer, DefaultedFields) {
    qztest::RunResult o =
        tool("agenttrap_unsecure", {"-p", std::to_string(port_), "-c", "public", "127.0.0.1", "", "", "6", "1", ""});
    ASSERT_EQ(0, o.exitCode()) << o.err;
    std::string mine = trapNumber(1);
    std::vector<std::string> f;
    // Skips the five characters of "TRAP ". The loop takes the text before each bar and the line
    // after it adds the rest, so five bars give six fields even when the variable list at the end
    // is empty.
    size_t at = 5;
    for (size_t bar; (bar = mine.find('|', at)) != std::string::npos; at = bar + 1) f.push_back(mine.substr(at, bar - at));
    f.push_back(mine.substr(at));
    ASSERT_EQ(6u, f.size()) << mine;
    EXPECT_EQ("127.0.0.1", f[0]);
    EXPECT_EQ(0u, f[1].find(".1.3.6.1.4.1.")) << "the library's enterprise: " << f[1];
    EXPECT_EQ("6", f[2]);
    EXPECT_EQ('1', f[3].back()) << f[3];
    EXPECT_NE("4294967295", f[4]);
    // agent-addr 255.255.255.255 and time-stamp 4294967295 mean the same.
    o = tool("agenttrap_unsecure",
             {"-p", std::to_string(port_), "-c", "public", "127.0.0.1", "", "255.255.255.255", "6", "1", "4294967295"});
    ASSERT_EQ(0, o.exitCode()) << o.err;
    std::string second = trapNumber(2);
    // The comparison stops before the up-time, which may have moved on between the two traps.
    EXPECT_EQ(0u, second.find("TRAP 127.0.0.1|" + f[1] + "|6|" + f[3] + "|")) << second;
    EXPECT_EQ(std::string::npos, second.find("|4294967295|")) << second;
}

// A trap to a node where nobody listens still ends with 0: nothing is awaited.
TEST(Trap, NobodyListening) {
    std::string why;
    // There is no fixture here to load the MIB, so the test does it itself.
    ASSERT_TRUE(snmptoolstest::loadMib(&why)) << why;
    uint16_t port = qzsnmptest::freeLoopbackUdpPort();
    qztest::RunResult o = tool("agenttrap_unsecure", {"-p", std::to_string(port), "127.0.0.1", "", "", "0", "0", ""});
    EXPECT_EQ(0, o.exitCode()) << o.err;
}

}  // namespace
