// What the SNMP tools' tests share: Debian's agent on a private port, the
// MIB compiled from our modules and Debian's, and running a tool by name.
#pragma once

#include <string>
#include <vector>

#include "qztest.h"
#include "snmpd_fixture.h"

namespace snmptoolstest {

// Compiles the shipped modules and Debian's into /usr/QZ/conf (the isolated
// one); false with *why when the loader fails.
bool loadMib(std::string* why);

// Runs /usr/QZ/bin/<name> with args.
qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// The lines of a text.
std::vector<std::string> lines(const std::string& text);

// The writable table of every type that the test agent serves through its
// pass_persist helper: column c of row r (both from 1) is <base>.1.c.r; 300
// rows; columns INTEGER, OCTET STRING, OBJECT IDENTIFIER, IpAddress,
// Counter, Gauge, TimeTicks, OCTET STRING of binary bytes.
constexpr const char* kPassTableBase = ".1.3.6.1.4.1.8072.9999.1";

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { agent_.stop(); }

    // Our command against the test agent: -p <port> -c <community> before args.
    qztest::RunResult ours(const std::string& name, const std::vector<std::string>& args,
                           const char* community = qzsnmptest::TestAgent::kReadCommunity);
    // net-snmp's tool, version 1, numeric output, against the same agent.
    qztest::RunResult theirs(const std::string& name, const std::vector<std::string>& args,
                             const char* community = qzsnmptest::TestAgent::kReadCommunity);

    qzsnmptest::TestAgent agent_;
};

}  // namespace snmptoolstest
