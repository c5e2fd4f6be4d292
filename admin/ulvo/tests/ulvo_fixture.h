// What the address-translation tests share: the translation directory, a
// trapd of the test's own with a receiver of its trap stream, and runs of the
// tools with their log.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "qzwevent.h"
#include "qztest.h"

namespace ulvotest {

const std::string Dir = "/usr/QZ/databases/ULVO/";
const std::string Store = Dir + "Master.store";
const std::string Log = "/usr/QZ/log/zrulvo.log";

struct Event {
    int id = 0;
    std::vector<std::string> texts;  // variables 1.. as text
};

// Dates as "%c" prints them, masked.
inline std::string masked(const std::string& text) {
    static const std::regex date("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [0-9]{4}");
    return std::regex_replace(text, date, "DATE");
}

class UlvoTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ/databases", "/usr/QZ/databases/ULVO", "/usr/QZ/log", "/usr/QZ/sockets",
                              "/usr/QZ/conf", "/usr/QZ/conf/C"})
            mkdir(d, 0755);
    }
    void TearDown() override {
        if (rx_.sd > 0) close_event(&rx_);
        if (trapd_ > 0) qztest::stopProgram(trapd_);
    }

    // A trapd on a private UDP port and a channel that receives its stream.
    void startTrapd() {
        uint16_t port = qztest::freeLoopbackPort();
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(port), "-b", "127.0.0.1",
                                       "-t", "0"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/trapd.socket", 20000));
        ASSERT_GT(open_event(&rx_, 27, "/usr/QZ/sockets/trapd.socket", QZE_ADDR_SOCKET), 0);
    }

    // The next event of the stream, or false after timeoutMs.
    bool nextEvent(Event* ev, int timeoutMs = 20000) {
        pollfd p{rx_.sd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        snmp_trap_infoEMS trap{};
        trap.clen = QZE_MAX_COMMUNITY;
        trap.elen = QZE_MAX_OID;
        trap.maxvars = QZE_MAX_VARS;
        std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
        if (recv_event(&rx_, &trap, vars.data()) <= 0) return false;
        ev->id = trap.specific;
        ev->texts.clear();
        for (int i = 1; i < trap.vars; ++i)
            ev->texts.emplace_back(reinterpret_cast<char*>(vars[i].val.string), size_t(vars[i].val_len));
        return true;
    }

    // True when no event arrives within waitMs (a run's events all arrive
    // before the run ends, so a short wait after it is enough).
    bool noEvent(int waitMs = 500) {
        pollfd p{rx_.sd, POLLIN, 0};
        return poll(&p, 1, waitMs) == 0;
    }

    qztest::RunResult run(const std::string& tool, std::vector<std::string> args) {
        args.insert(args.begin(), qztest::binPath(tool));
        return qztest::runProgram(args);
    }

    std::string log() { return masked(qztest::readFile(Log)); }

    pid_t trapd_ = -1;
    event_infoEMS rx_{};
};

}  // namespace ulvotest
