#include "day_agents.h"

#include <cstdlib>

#include "lan_traps.h"
#include "qztest.h"

namespace operatorday {

namespace {

using qztest::TestNetwork;

const std::string kIfIndex = ".1.3.6.1.2.1.2.2.1.1";
const std::string kIfAdminStatus = ".1.3.6.1.2.1.2.2.1.7";
const std::string kIfOperStatus = ".1.3.6.1.2.1.2.2.1.8";

// Version 1 traps to the station, from the node's own address and with its
// community, which dadi and the trap log know it by.
std::string trapsToTheStation(const TestNetwork::Node& node) {
    return "trapsink " + std::string(TestNetwork::kStationAddress) + ":162 " + node.community + "\n" +
           "v1trapaddress " + node.address + "\n" +
           // The agent's own queries of its tables, which its monitors make.
           "iquerySecName qzinternal\nrouser qzinternal noauth\n";
}

// Version 2c informs to the station, with the node's community: each sent
// again every two seconds for four minutes until the station answers, so
// that one sent while trapd is away reaches it once trapd is back.
std::string informsToTheStation(const TestNetwork::Node& node) {
    return "trapsess -v 2c -c " + node.community + " -Ci -r 120 -t 2 " + std::string(TestNetwork::kStationAddress) +
           ":162\n" + "iquerySecName qzinternal\nrouser qzinternal noauth\n";
}

// The standard linkDown and linkUp of each interface whose operational
// status goes down or comes back, its ifIndex and statuses bound, found by
// a look at the interfaces every second (none for how they were at start).
std::string linkTraps() {
    const std::string objects = " -o " + kIfIndex + " -o " + kIfAdminStatus + " -o " + kIfOperStatus + "\n";
    return "notificationEvent qzLinkDown .1.3.6.1.6.3.1.1.5.3" + objects +
           "notificationEvent qzLinkUp .1.3.6.1.6.3.1.1.5.4" + objects +
           "monitor -r 1 -S -e qzLinkDown \"link down\" " + kIfOperStatus + " == 2\n" +
           "monitor -r 1 -S -e qzLinkUp \"link up\" " + kIfOperStatus + " != 2\n";
}

// The disk checked for a tenth of it free (dskErrorFlag set below that);
// once it is set, the vertex-state trap of the node failed: disabled,
// availability failed. The agent serves the vertex's columns the trap
// binds, as the topology manager's traps carry them, with those values.
std::string diskTraps(const TestNetwork::Node& node, const std::string& disk) {
    using lantraps::column;
    const std::string objects[][3] = {{column("1.1", 2), "integer", std::to_string(lantraps::kEthernet)},
                                      {column("1.1", 3), "octet_str", "\"" + node.name + "\""},
                                      {column("1.1", 10), "integer", "1"},
                                      {column("1.1", 11), "integer", "2"},
                                      {column("1.1", 12), "integer", "2"}};
    std::string lines = "disk " + disk + " 10%\n", bound;
    for (const auto& o : objects) {
        lines += "override ." + o[0] + " " + o[1] + " " + o[2] + "\n";
        bound += " -i ." + o[0];
    }
    return lines + "notificationEvent qzNodeFailed ." + lantraps::kTopology + ".0." +
           std::to_string(lantraps::VERTEX_STATE) + bound + "\n" +
           "monitor -r 1 -S -e qzNodeFailed \"disk full\" .1.3.6.1.4.1.2021.9.1.100 != 0\n";
}

// Beside the place of the node's disk: the node's state ("failed" or "up")
// and the program through which its agent serves the vertex's columns.
std::string statePath(const std::string& disk) { return disk + ".state"; }
std::string stateProgram(const std::string& disk) { return disk + ".vertex"; }

// The vertex's columns the topology manager's state trap binds, served by
// the program from the state file (failed: disabled, availability failed;
// up: enabled, available), watched every second; each change of the state
// column sends the trap, the first look at it none. The program stays and
// answers each request (pass_persist): snmpd keeps a plain pass program's
// answer for 30 s, so the agent would see a change of the file up to 30 s
// late, and the day would measure snmpd's cache instead of the station.
std::string stateTraps(const TestNetwork::Node& node, const std::string& disk) {
    using lantraps::column;
    const std::string entry = "." + lantraps::kTopology + ".1.1.1";
    const std::string state = "." + column("1.1", 10);
    std::string program = "#!/bin/sh\nwhile read -r cmd; do\ncase \"$cmd\" in\nPING) echo PONG ;;\n"
                          "get) read -r oid\nfailed=0\n"
                          "[ \"$(cat '" + statePath(disk) + "' 2>/dev/null)\" = failed ] && failed=1\n"
                          "case \"$oid\" in\n";
    const auto answer = [&](int col, const char* type, const std::string& value) {
        program += "." + column("1.1", col) + ") printf '%s\\n%s\\n%s\\n' \"$oid\" " + type + " " + value + " ;;\n";
    };
    answer(2, "integer", std::to_string(lantraps::kEthernet));
    answer(3, "string", node.name);
    answer(10, "integer", "$((2 - failed))");
    answer(11, "integer", "2");
    answer(12, "integer", "$((2 * failed))");
    program += "*) echo NONE ;;\nesac ;;\ngetnext) read -r oid\necho NONE ;;\n"
               "set) read -r oid\nread -r value\necho not-writable ;;\n\"\") exit 0 ;;\nesac\ndone\n";
    qztest::writeFile(stateProgram(disk), program, 0755);
    qztest::writeFile(statePath(disk), "up\n", 0644);
    std::string bound;
    for (int col : {2, 3, 10, 11, 12}) bound += " -o ." + column("1.1", col);
    return "pass_persist " + entry + " " + stateProgram(disk) + "\n" + "notificationEvent qzNodeState ." +
           lantraps::kTopology + ".0." + std::to_string(lantraps::VERTEX_STATE) + bound + "\n" +
           "monitor -I -r 1 -S -e qzNodeState \"node failed\" " + state + " == 1\n" +
           "monitor -I -r 1 -S -e qzNodeState \"node up\" " + state + " == 2\n";
}

// A router's id, and the hosts' by turns: ids the installed oid_to_sym
// lists, of a workstation, a hub and the agent's own default (a
// workstation's).
std::string objectIdOf(const TestNetwork::Node& node) {
    if (node.router == 0) return "1.3.6.1.4.1.9.1";
    const char* const hosts[] = {"1.3.6.1.4.1.11.2.3.2", "1.3.6.1.4.1.43", ""};
    return hosts[std::atoi(node.name.c_str() + 4) % 3];
}

}  // namespace

TestNetwork::AgentSetup dayAgent(const TestNetwork::Node& node, const std::string& disk) {
    TestNetwork::AgentSetup setup;
    const std::string id = objectIdOf(node);
    if (!id.empty()) setup.config += "sysObjectID " + id + "\n";
    if (node.router == 0) setup.config += trapsToTheStation(node) + linkTraps();
    if (node.name == kDiskHost) {
        setup.config += informsToTheStation(node) + diskTraps(node, disk);
        setup.diskKiB = kDiskKiB;
    }
    if (node.name == kStateHost) setup.config += trapsToTheStation(node) + stateTraps(node, disk);
    return setup;
}

std::string setNodeState(const TestNetwork& net, const TestNetwork::Node& node, bool up) {
    const std::string path = statePath(net.disk(node));
    qztest::writeFile(path, up ? "up\n" : "failed\n", 0644);
    return qztest::readFile(path) == (up ? "up\n" : "failed\n") ? "" : "cannot write " + path;
}

}  // namespace operatorday
