// nonipd for real: trapd on this station, Debian's snmpd as the node's agent
// on 127.0.0.2:161 (read community "cellar", the node's own in the SNMP
// configuration; the station's default is "tavern"), the table's commands a
// recorder that writes its argv to /tmp/rec/calls, and node-added events sent
// to trapd as the topology engine sends them: station events on trapd's event
// channel.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace noniptest {

constexpr const char* kTable = "/usr/QZ/conf/oid_to_command";
constexpr const char* kLog = "/usr/QZ/log/nonipd.log";
constexpr const char* kTrapLog = "/usr/QZ/log/trapd.log";
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kNode = "127.0.0.2";
constexpr const char* kNodeCommunity = "cellar";
constexpr const char* kDefaultCommunity = "tavern";
constexpr int kNodeAdded = 58785794;

// A line of the SNMP configuration's text form: name and read community,
// time-out (tenths of a second) and retries when given.
std::string snmpConfLine(const std::string& name, const std::string& community, const std::string& timeout = "",
                         const std::string& retries = "");

class NonipdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // trapd takes traps on trapdBind_ (empty: every address).
    void startTrapd();
    void stopTrapd();
    // Debian's snmpd on address:161 answering community alone; its log is
    // /tmp/snmpd/<address>.log.
    void startAgent(const std::string& address = kNode, const std::string& community = kNodeCommunity);
    // Imports lines of the SNMP configuration's text form.
    void configureSnmp(const std::string& lines);
    // Starts nonipd (args after the program) and waits until it is ready.
    void startNonipd(const std::vector<std::string>& args = {});
    // SIGTERM and its status.
    int stopNonipd();

    // A node-added event for each node, as the topology sends it: a station
    // event of this process on trapd's event channel, handled by trapd on
    // return.
    void nodeAdded(const std::string& node) { nodesAdded({node}); }
    void nodesAdded(const std::vector<std::string>& nodes);
    // The recorder's calls so far, one "name|arg|arg" each.
    std::vector<std::string> calls() const;
    // Waits until there are n calls.
    bool waitForCalls(size_t n, int timeoutMs = 60000) const;
    // Waits until the log holds text count times.
    bool waitForLog(const std::string& text, int count = 1, int timeoutMs = 60000) const;
    std::string log() const { return qztest::readFile(kLog); }
    std::vector<std::string> env() const;

    std::string trapdBind_ = "127.0.0.1";  // where SetUp's trapd takes traps
    std::string nodeEntry_ = kNode;        // the name of the node's own SNMP configuration entry
    pid_t trapd_ = -1;
    std::vector<pid_t> agents_;
    pid_t nonipd_ = -1;
    uint16_t udpPort_ = 0;
};

// The same events sent from a process of their own (another sender, as
// trapd sees it); 0 when all were handled.
int nodesAddedInChild(const std::vector<std::string>& nodes);

// How often text occurs in s.
size_t occurrences(const std::string& s, const std::string& text);

}  // namespace noniptest
