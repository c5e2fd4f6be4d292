// nonipd for real: trapd on this station, Debian's snmpd as the node's agent
// on 127.0.0.2:161 (read community "tavern", the station's default), the
// table's commands a recorder that writes its argv to /tmp/rec/calls, and
// node-added events sent to trapd as the topology engine sends them.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace noniptest {

constexpr const char* kTable = "/usr/QZ/conf/oid_to_command";
constexpr const char* kLog = "/usr/QZ/log/nonipd.log";
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kNode = "127.0.0.2";

class NonipdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void startTrapd();
    void stopTrapd();
    void startAgent();
    // Starts nonipd (args after the program) and waits until it is ready.
    void startNonipd(const std::vector<std::string>& args = {});
    // SIGTERM and its status.
    int stopNonipd();

    // A node-added event for node, through trapd.
    void nodeAdded(const std::string& node);
    // The recorder's calls so far, one "name|arg|arg" each.
    std::vector<std::string> calls() const;
    // Waits until there are n calls.
    bool waitForCalls(size_t n, int timeoutMs = 60000) const;
    // Waits until the log holds text count times.
    bool waitForLog(const std::string& text, int count = 1, int timeoutMs = 60000) const;
    std::string log() const { return qztest::readFile(kLog); }
    std::vector<std::string> env() const;

    pid_t trapd_ = -1;
    pid_t agent_ = -1;
    pid_t nonipd_ = -1;
    uint16_t udpPort_ = 0;
};

}  // namespace noniptest
