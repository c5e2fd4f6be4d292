// The event names the two Trapd classes send, and what a received trap makes
// the service monitor's Java objects do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "event_names.h"
#include "trap_dispatch.h"

namespace {

using servmon::Callback;
using servmon::PlanResult;
using servmon::PlannedCall;
using servmon::SenderFamily;

TEST(EventNames, EachFamilySendsItsOwnNamesExactly) {
    struct Case {
        const char* name;
        int sniffer;
        int servmon;
    } cases[] = {
        {"SADD_EV", 58982417, 58982417}, {"SUP_EV", 58916975, 58916975},   {"SMAR_EV", 58916977, 58916977},
        {"SDWN_EV", 58916976, 58916976}, {"SDEL_EV", 58982418, 58982418},  {"MSER_EV", 58916980, 58916980},
        {"USER_EV", 58916981, 58916981}, {"SACK_EV", 58916978, 58916978},  {"SUACK_EV", 58916979, 58916979},
        {"ATADD_EV", 0, 58982422},       {"ATDEL_EV", 0, 58982423},        {"sup_ev", 0, 0},
        {"SUP_EV ", 0, 0},               {"SUP", 0, 0},                    {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sniffer, servmon::eventNumberFor(SenderFamily::Sniffer, c.name)) << c.name;
        EXPECT_EQ(c.servmon, servmon::eventNumberFor(SenderFamily::ServiceMonitor, c.name)) << c.name;
    }
    EXPECT_EQ(0, servmon::eventNumberFor(SenderFamily::ServiceMonitor, nullptr));
}

TEST(DataFields, SplitAtRunsOfBlanksAndTabs) {
    struct Case {
        const char* data;
        int n;
        bool found;
        const char* text;
        int value;
    } cases[] = {
        {"a 42", 2, true, "42", 42},
        {"  a \t\t 42  ", 2, true, "42", 42},
        {"10.1.2.3\t17 23", 1, true, "10.1.2.3", 10},
        {"10.1.2.3\t17 23", 3, true, "23", 23},
        {"a", 2, false, "", 0},
        {"", 1, false, "", 0},
        {"   ", 1, false, "", 0},
        {"a b", 0, false, "", 0},
        {"x -17abc", 2, true, "-17abc", -17},
        {"x abc", 2, true, "abc", 0},
        {"x 4294967295", 2, true, "4294967295", -1},
    };
    for (const Case& c : cases) {
        std::string text;
        int value = 0;
        EXPECT_EQ(c.found, servmon::extractStringFromData(c.data, c.n, text)) << c.data;
        EXPECT_EQ(c.found, servmon::extractIntFromData(c.data, c.n, value)) << c.data;
        if (c.found) {
            EXPECT_EQ(c.text, text) << c.data;
            EXPECT_EQ(c.value, value) << c.data;
        }
    }
}

TEST(DataFields, TakeAFieldOfAnyLength) {
    std::string longField(5000, 'x');
    std::string text;
    ASSERT_TRUE(servmon::extractStringFromData("a " + longField, 2, text));
    EXPECT_EQ(longField, text);
}

int integerWithBytes(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
    unsigned char bytes[4] = {b0, b1, b2, b3};
    int v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

TEST(TrapPlan, EveryHandledNumberCallsItsMethodsInOrder) {
    const int loopback = integerWithBytes(127, 0, 0, 1);
    const std::string loopbackData = "a 7 " + std::to_string(loopback);
    struct Case {
        int specific;
        std::string data;
        std::vector<PlannedCall> calls;
    } cases[] = {
        {50790400, "a 42", {{Callback::NodeMarginal, 42}}},
        {50790412, "", {{Callback::ForcedPoll, 0, 0, "node1"}, {Callback::ForcedPollInMemberKohorts, 0, 0, "node1"}}},
        {50790418, "a 42", {{Callback::ManageNode, 42}, {Callback::ManageNodeInMemberKohorts, 42}}},
        {50790419, "a 42", {{Callback::UnmanageNode, 42}, {Callback::UnmanageNodeInMemberKohorts, 42}}},
        {50790466, "", {{Callback::ProcessServicePollingFileChangedTrap}}},
        {50790467, "3", {{Callback::ProcessServmonActionTrap, 3}}},
        {58785792, "10.1.2.3 17 23", {{Callback::InterfaceAdded, 23, 0, "10.1.2.3"}}},
        {58785793, "10.1.2.3\t17\t23", {{Callback::InterfaceDeleted, 23, 0, "10.1.2.3"}}},
        {58785794, "a 42", {{Callback::AddNode, 42}}},
        {58785795, "a 42", {{Callback::DeleteNodeFromMemberKohorts, 42}, {Callback::DeleteNode, 42}}},
        {58916864, "a 42", {{Callback::NodeUp, 42}}},
        {58916865, "a 42", {{Callback::NodeDown, 42}}},
        {58916980, "5 42", {{Callback::ServiceObjectManaged, 5, 42}}},
        {58916981, "5 42", {{Callback::ServiceObjectUnmanaged, 5, 42}}},
        {58982418, "5 42", {{Callback::ServiceObjectDeleted, 5, 42}}},
        {58982419, loopbackData, {{Callback::NodeAddressChanged, 7, 0, "127.0.0.1"}}},
    };
    for (const Case& c : cases) {
        std::vector<PlannedCall> calls;
        EXPECT_EQ(PlanResult::Calls, servmon::planTrap(c.specific, "node1", c.data, calls)) << c.specific;
        EXPECT_EQ(c.calls, calls) << c.specific;
    }
}

TEST(TrapPlan, DropsATrapWhoseHandlerLacksAField) {
    struct Case {
        int specific;
        const char* data;
    } cases[] = {
        {58916864, "a"},        {50790400, ""},           {50790467, ""},      {58785792, "10.1.2.3 17"},
        {58916980, "5"},        {58982419, "a 7"},        {58785795, "a"},
    };
    for (const Case& c : cases) {
        std::vector<PlannedCall> calls;
        EXPECT_EQ(PlanResult::BadData, servmon::planTrap(c.specific, "n", c.data, calls)) << c.specific;
        EXPECT_TRUE(calls.empty()) << c.specific;
    }
}

TEST(TrapPlan, IgnoresTheNumbersThatOnlyConsolesSend) {
    for (int specific : {58916975, 58916976, 58916977, 58916978, 58916979, 58982417, 58982422, 0, -1}) {
        std::vector<PlannedCall> calls;
        EXPECT_EQ(PlanResult::Ignored, servmon::planTrap(specific, "n", "1 2 3", calls)) << specific;
        EXPECT_TRUE(calls.empty());
    }
}

TEST(TrapPlan, ReadsTheVariablesOfADecodedEvent) {
    const char* strings[] = {"node1", "descr", "a 42", "qzentrix"};
    uint8_t msg[2048];
    int len = QZeEncodeEvent(msg, sizeof msg, 27, 58916864, 0x0100007f, 0, strings, 4);
    ASSERT_GT(len, 0);
    snmp_trap_infoEMS trap{};
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    ASSERT_EQ(0, QZeDecodeTrap(msg, len, &trap, vars.data()));
    EXPECT_EQ("node1", servmon::variableText(trap, vars.data(), 1));
    EXPECT_EQ("a 42", servmon::variableText(trap, vars.data(), 3));
    // Variable 0 is the source number, an integer: no text.
    EXPECT_EQ("", servmon::variableText(trap, vars.data(), 0));
    EXPECT_EQ("", servmon::variableText(trap, vars.data(), 40));
}

}  // namespace
