/*
 * Prepares the MIB and the agent for a test and runs the SNMP programs against them. SetUp
 * compiles the MIB before it starts the agent, and a failure of either step ends the test with the
 * reason. ours and theirs then build command lines from the running agent's port or address, so
 * both need a started agent.
 */
#include "snmptools_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace snmptoolstest {

bool loadMib(std::string* why) {
    qztest::RunResult r =
        qztest::runProgram({qztest::binPath("mibload"), MIB_MODULE_DIR, "/usr/share/snmp/mibs"});
    if (r.exitCode() != 0) {
        *why = "mibload: " + r.err;
        return false;
    }
    return true;
}

qztest::RunResult tool(const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    std::vector<std::string> argv{qztest::binPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", env, 60000);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

void AgentTest::SetUp() {
    std::string why;
    ASSERT_TRUE(loadMib(&why)) << why;
    agent_.addConfig(std::string("pass_persist ") + kPassTableBase + " " + PASSTABLE_PATH);
    ASSERT_TRUE(agent_.start(&why)) << why;
}

qztest::RunResult AgentTest::ours(const std::string& name, const std::vector<std::string>& args,
                                  const char* community) {
    // The fixed options come first because the commands expect options before the node, which is
    // the first of the caller's operands.
    std::vector<std::string> a{"-p", std::to_string(agent_.port()), "-c", community};
    a.insert(a.end(), args.begin(), args.end());
    return tool(name, a);
}

qztest::RunResult AgentTest::theirs(const std::string& name, const std::vector<std::string>& args,
                                    const char* community) {
    std::vector<std::string> a{"-v1", "-c", community, "-On", "-Oe", "-Ot", "-M", "/nonexistent", agent_.peer()};
    a.insert(a.end(), args.begin(), args.end());
    return agent_.tool(name, a);
}

}  // namespace snmptoolstest
