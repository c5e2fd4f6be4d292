#include "day_agents.h"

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

}  // namespace

TestNetwork::AgentSetup dayAgent(const TestNetwork::Node& node, const std::string&) {
    TestNetwork::AgentSetup setup;
    if (node.router == 0) setup.config += trapsToTheStation(node) + linkTraps();
    return setup;
}

}  // namespace operatorday
