// A real SNMP agent for the tests: Debian's snmpd on a loopback UDP port of
// its own, with a generated minimal configuration and a private persistent
// directory, so that no test depends on an agent of the machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qztest.h"

namespace qzsnmptest {

// A UDP port on 127.0.0.1 that nothing is bound to right now.
uint16_t freeLoopbackUdpPort();

class TestAgent {
public:
    static constexpr const char* kReadCommunity = "qzread";
    static constexpr const char* kWriteCommunity = "qzwrite";

    TestAgent() = default;
    TestAgent(const TestAgent&) = delete;
    TestAgent& operator=(const TestAgent&) = delete;
    ~TestAgent() { stop(); }

    // A line added to the agent's configuration by the next start (a pass or
    // pass_persist helper, say).
    void addConfig(const std::string& line) { extraConfig_ += line + "\n"; }
    // A further address the next start listens on besides its own port
    // ("127.0.0.1:161" for peers that know no other port).
    void alsoListen(const std::string& address) { alsoListen_ += ",udp:" + address; }

    // Writes the configuration, starts the agent and waits until it answers.
    // On failure *why says what went wrong and nothing is left running.
    bool start(std::string* why);
    void stop();

    uint16_t port() const { return port_; }
    // The agent as the command-line tools name it: "127.0.0.1:<port>".
    std::string peer() const;
    // The agent's own log (its standard output and error).
    std::string log() const;

    // Sends one datagram to the agent and returns the first datagram that
    // comes back from the agent's address and port, retransmitting up to
    // `tries` times, each wait waitMs long; empty when none came.
    std::vector<uint8_t> exchange(const std::vector<uint8_t>& request, int waitMs = 1000,
                                  int tries = 3) const;

    // Runs one of the agent's command-line tools (snmpget, snmpgetnext, ...)
    // with the given arguments, in the agent's private environment.
    qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args) const;

    // Whether a row (numeric, leading dot) is one the machine changes between
    // two walks by itself: each walker's own UDP socket and process, clocks,
    // load averages, and the agent's caches, which expire and refill. Tests
    // comparing two walks of the whole agent leave these out.
    static bool rowMovesByItself(const std::string& numericOid);

private:
    bool answers() const;

    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string dir_;
    std::string extraConfig_;
    std::string alsoListen_;
};

// A test whose agent is started before each case and stopped after it.
class SnmpdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(agent_.start(&why)) << why;
    }
    void TearDown() override { agent_.stop(); }

    TestAgent agent_;
};

}  // namespace qzsnmptest
