// The whole chain with the real daemons, for the tests that drive zrcorrd
// with net-snmp's snmptrap: trapd on a loopback port, zrcorrd (and
// actionsvr when a test's rule sets act) started inside the test, rule sets
// of the test's own, a client registered over the real socket, and the
// forwards it receives decoded.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "esemessage.h"
#include "eventpducodec.h"
#include "qzsnmp_trapstream.h"
#include "idlers.h"
#include "qztest.h"

namespace livechain {

const char kSocket[] = "/usr/QZ/sockets/zrcorrd.socket";

// A forward as the client receives it.
struct Forward {
    int kind = 0;
    int generic = -1;
    int specific = -1;
    uint32_t time = 0;
    std::string agent;
    std::string text;  // the first binding's
};

// A reader of trapd's stream of the test's own (-1 when none): when a trap
// arrives there, it arrives at zrcorrd's reader too.
inline int readTrapStream() { return qztest::connectUnix(QZ_TRAPD_SOCKET); }

// Waits up to ms for bytes of the stream and reads what is there; true when
// some came.
inline bool drainStream(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char buf[65536];
    bool any = false;
    while (poll(&p, 1, 0) == 1 && read(fd, buf, sizeof buf) > 0) any = true;
    return any;
}

inline long long nowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

class LiveChain : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                              "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids", "/tmp/live"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
        prepare();
        for (const auto& [name, text] : ruleSets()) qztest::writeFile("/usr/QZ/conf/rulesets/" + name, text, 0644);
        port_ = qztest::freeLoopbackPort();
        startTrapd();
        if (withActionsvr()) {
            actionsvr_ = qztest::startProgram({qztest::binPath("actionsvr")});
            ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/actionsvr.socket", 20000));
        }
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000));
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("reading traps from trapd") != std::string::npos; },
            20000));
    }
    void TearDown() override {
        for (pid_t p : {zrcorrd_, actionsvr_, trapd_})
            if (p > 0) {
                EXPECT_TRUE(WIFEXITED(qztest::stopProgram(p)));
            }
    }
    virtual std::map<std::string, std::string> ruleSets() = 0;
    virtual bool withActionsvr() { return false; }
    virtual std::vector<std::string> env() { return {}; }
    virtual void prepare() {}

    // trapd's own log (its standard error) goes to trapdLog().
    void startTrapd() {
        trapd_ = qztest::startProgram({"/bin/sh", "-c",
                                       "exec '" + qztest::binPath("trapd") + "' -p " + std::to_string(port_) +
                                           " -b 127.0.0.1 -t 0 2>>/usr/QZ/log/trapd.err"});
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }
    std::string trapdLog() { return qztest::readFile("/usr/QZ/log/trapd.err"); }
    void snmptrap(const std::string& text, const std::string& agent = "10.1.2.3", int specific = 17,
                  const std::string& enterprise = "1.3.6.1.4.1.4242") {
        runSnmptrap({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_), enterprise,
                     agent, "6", std::to_string(specific), "12345", "1.3.6.1.2.1.1.5.0", "s", text});
    }
    // snmptrap's whole command line, without any MIB to read.
    void runSnmptrap(const std::vector<std::string>& argv) {
        auto r = qztest::runProgram(argv, "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    int registerClient(_MsgChannel& ch, const char* ruleSet) {
        if (!ch.call(kSocket)) return -1;
        _ESEMsg m(5002);
        int hundred = 100, pid = getpid(), arg = 0;
        std::string name(ruleSet);
        char* p = &name[0];
        m.setIntParameter(&hundred, 0);
        m.setStringParameter(&p, 0);
        m.setIntParameter(&pid, 0);
        m.setIntParameter(&arg, 0);
        if (m.send(&ch) != 0) return -1;
        _ESEMsg r;
        int code = -1;
        if (r.receive(&ch) == 0) r.getFirstIntParameter(&code);
        return code;
    }
    // The next result the client gets (kind 0 when none comes).
    Forward nextForward(_MsgChannel& ch) {
        Forward f;
        _ESEMsg fwd;
        if (fwd.receive(&ch) != 0) return f;
        unsigned long cid = 0;
        EseBlock b{0, nullptr};
        fwd.getNextIntParameter(&f.kind);
        fwd.getNextULongParameter(&cid);
        fwd.getNextBlockParameter(&b);
        auto* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
        if (f.kind == 1 && decodeEventPdu(pdu, reinterpret_cast<uint8_t*>(b.bytes), b.length) == 0) {
            f.generic = pdu->generic_type;
            f.specific = pdu->specific_type;
            f.time = pdu->time;
            char a[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &pdu->agent_addr, a, sizeof a);
            f.agent = a;
            if (pdu->variables) f.text.assign(reinterpret_cast<char*>(pdu->variables->val.string), pdu->variables->val_len);
        }
        QZsnmpFreePdu(pdu);
        return f;
    }
    // Ten traps forwarded while something slow is under way (send(i) sends
    // the one with specific 100 + i), each timed from its arrival in a
    // trapd stream of the test's own to its forward in the client's hands: a
    // loop waiting for the slow thing would hold them for seconds. The
    // sanitizer build on a loaded machine may lose the processor now and
    // then between the two readers: the median is held to 10 ms, each one to
    // 250 ms.
    void forwardedAtOnce(_MsgChannel& client, const std::function<void(int)>& send) {
        const int stream = readTrapStream();
        ASSERT_GE(stream, 0);
        drainStream(stream, 0);
        std::vector<long long> waits;
        for (int i = 1; i <= 10; ++i) {
            send(i);
            const bool arrivedAtAll = drainStream(stream, 20000);
            const long long arrived = nowUs();
            if (!arrivedAtAll) {
                close(stream);
                FAIL() << "trap " << i << " never reached trapd's stream";
            }
            const Forward f = nextForward(client);
            waits.push_back(nowUs() - arrived);
            EXPECT_EQ(1, f.kind);
            EXPECT_EQ(100 + i, f.specific);
            EXPECT_LT(waits.back(), 250000) << "trap " << i << " waited " << waits.back() << " us";
        }
        close(stream);
        std::sort(waits.begin(), waits.end());
        std::cout << "forward after the trap's arrival: median " << waits[waits.size() / 2] << " us, most "
                  << waits.back() << " us\n";
        EXPECT_LT(waits[waits.size() / 2], 10000);
    }
    std::string daemonLog() { return qztest::readFile("/usr/QZ/log/zrcorrd.log"); }
    std::string engineLog() { return qztest::readFile("/usr/QZ/log/zrcorrd.alog"); }

    uint16_t port_ = 0;
    pid_t trapd_ = -1, actionsvr_ = -1, zrcorrd_ = -1;
};

}  // namespace livechain
