// The collector connector's texts and settings without a VM: which traps the
// filter lets through and how each is counted, the texts the Java collector
// receives, the SNMP defaults and the fully qualified host name.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collector_texts.h"
#include "qzsnmp_trapstream.h"
#include "snmp_conf_entries.h"
#include "zrsnmp_trapfilter.h"

using namespace jnicollector;

namespace {

// A trap built by hand: bindings of integers and byte strings.
struct Trap {
    // The traps' own copy of the station's enterprise. The PDU and the "o:" bindings point into
    // it, so a test that changes it must set pdu.enterprise again.
    std::vector<ObjectID> enterprise{QZ_EVENT_ENTERPRISE, QZ_EVENT_ENTERPRISE + QZ_EVENT_ENTERPRISE_LEN};
    // ints, strings and binds own what the PDU points to. A Trap must therefore outlive the use of
    // its PDU, and a copy of a Trap would still point into the one it was copied from.
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    std::vector<QZsnmpVarBind> binds;
    QZsnmpPdu pdu{};

    // Each value: "i:<n>" an INTEGER, "o:" an OBJECT IDENTIFIER, else bytes.
    Trap(int32_t specific, const std::vector<std::string>& values, const char* agent = "192.0.2.7") {
        // Space for the largest possible number of values is taken up front: the bindings keep
        // pointers to the elements, and a vector that grew would leave them dangling.
        ints.reserve(values.size());
        strings.reserve(values.size());
        // Sized at once for the same reason, since the bindings are linked by their addresses.
        binds.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            QZsnmpVarBind& b = binds[i];
            b = QZsnmpVarBind{};
            if (values[i].rfind("i:", 0) == 0) {
                ints.push_back(std::stoi(values[i].substr(2)));
                b.type = QZASN_INTEGER;
                b.val.integer = &ints.back();
                // The length counts values for an integer, identifier parts for an OBJECT
                // IDENTIFIER and bytes for a string.
                b.val_len = 1;
            } else if (values[i] == "o:") {
                b.type = QZASN_OBJECT_ID;
                b.val.objid = enterprise.data();
                b.val_len = static_cast<uint32_t>(enterprise.size());
            } else {
                strings.push_back(values[i]);
                b.type = QZASN_OCTET_STR;
                // Valid for an empty string too, which gives a binding with a pointer and length
                // 0.
                b.val.string = reinterpret_cast<uint8_t*>(&strings.back()[0]);
                b.val_len = static_cast<uint32_t>(strings.back().size());
            }
            // Links each binding to the one before; the last keeps the null pointer it was
            // initialised with, which ends the list.
            if (i > 0) binds[i - 1].next_variable = &b;
        }
        pdu.command = QZSNMP_TRAP;
        // Generic type 6 is SNMPv1's enterpriseSpecific, the type with which the specific number
        // identifies the trap.
        pdu.generic_type = 6;
        pdu.specific_type = specific;
        pdu.enterprise = enterprise.data();
        pdu.enterprise_length = static_cast<uint32_t>(enterprise.size());
        inet_pton(AF_INET, agent, &pdu.agent_addr);
        // A trap without values has a null list; there is no first element to point to.
        pdu.variables = binds.empty() ? nullptr : &binds[0];
    }
};

TEST(CollectorTraps, EachTopologyNumberIsCountedUnderItsKind) {
    const std::vector<std::pair<std::vector<int32_t>, TrapKind>> table = {
        {{50790407, 50790408}, TrapKind::NetAddDel},
        {{50790416, 50790417, 50790418, 50790419, 50790441, 50790442}, TrapKind::Manage},
        {{58785792, 58785793}, TrapKind::IntfAddDel},
        {{58785794, 58785795}, TrapKind::NodeAddDel},
        {{58916864, 58916865}, TrapKind::NodeStatus},
        {{58916866, 58916867, 58916970}, TrapKind::IntfStatus},
        {{58982422, 58982423}, TrapKind::Service},
        {{58982424, 58982425, 58982426}, TrapKind::ZVQ},
        // Passed by the filter and still unknown; and numbers next to the known ones.
        {{58982417, 58982418, 50790409, 50790420, 58916868, 0, -1}, TrapKind::Unknown},
    };
    // Compared as integers so that a failure prints the kinds as numbers.
    for (const auto& [numbers, kind] : table)
        for (int32_t n : numbers) EXPECT_EQ(static_cast<int>(kind), static_cast<int>(classifyTrap(n))) << n;
}

TEST(CollectorTraps, TheFilterTakesTheStationsTopologyTrapsAlone) {
    const std::string& text = trapFilterText();
    EXPECT_EQ(0u, text.find("(CLASS=." QZ_EVENT_ENTERPRISE_TEXT " && PRESENT=SNMP_TRAP &&")) << text;
    const char* why = nullptr;
    // On failure the parser gives null and leaves its reason in `why`, which the assertion prints
    // with the text.
    zrSnmpTrapFilter* filter = zrSnmpTrapFilterParse(text.c_str(), &why);
    ASSERT_NE(nullptr, filter) << why << "\n" << text;
    // Every number the filter names, and no other.
    int named = 0;
    // Walks four short ranges around the known numbers and jumps over the millions between them:
    // after 50790450 comes 58785790, after 58785800 comes 58916860, after 58916980 comes 58982410,
    // up to 58982429.
    for (int32_t n = 50790400; n < 58982430; n = n == 50790450 ? 58785790 : n == 58785800 ? 58916860
                                                 : n == 58916980 ? 58982410 : n + 1) {
        Trap t(n, {});
        // The "=" before and the space or ")" after make sure that a whole number is found and not
        // a part of one.
        const bool inFilter = text.find("=" + std::to_string(n) + " ") != std::string::npos ||
                              text.find("=" + std::to_string(n) + ")") != std::string::npos;
        named += inFilter;
        EXPECT_EQ(inFilter, zrSnmpTrapFilterAccepts(filter, &t.pdu)) << n;
        // Filter and classification must agree: a number is in the filter exactly when it has a
        // kind, except 58982417 and 58982418, which pass and are unknown.
        EXPECT_EQ(inFilter, classifyTrap(n) != TrapKind::Unknown || n == 58982417 || n == 58982418) << n;
    }
    // The 22 numbers with a kind and the two unknown ones.
    EXPECT_EQ(24, named);
    // Of another enterprise, or not a trap.
    Trap other(58785794, {});
    other.enterprise = {1, 3, 6, 1, 4, 1, 2, 6, 3};
    // Assigning the vector may move its storage, so the PDU's pointer is set again.
    other.pdu.enterprise = other.enterprise.data();
    EXPECT_FALSE(zrSnmpTrapFilterAccepts(filter, &other.pdu));
    EXPECT_FALSE(ofStationEnterprise(other.pdu));
    Trap response(58785794, {});
    // Number and enterprise are the station's own here; the command alone makes the filter reject
    // it.
    response.pdu.command = QZSNMP_GET_RSP;
    EXPECT_FALSE(zrSnmpTrapFilterAccepts(filter, &response.pdu));
    zrSnmpTrapFilterFree(filter);

    Trap own(58785794, {});
    EXPECT_TRUE(ofStationEnterprise(own.pdu));
    // One part more than the station's enterprise: the comparison needs the same length, so an
    // identifier below it does not count as the station's.
    own.enterprise.push_back(5);
    own.pdu.enterprise = own.enterprise.data();
    own.pdu.enterprise_length = static_cast<uint32_t>(own.enterprise.size());
    EXPECT_FALSE(ofStationEnterprise(own.pdu));
    // The length stays above zero, so the null pointer itself has to be recognised.
    own.pdu.enterprise = nullptr;
    EXPECT_FALSE(ofStationEnterprise(own.pdu));
}

TEST(CollectorTraps, TheTextOfATrapStartsAtTheEventsName) {
    const std::string longName(5000, 'n');
    struct Case {
        Trap trap;
        std::string text;
    };
    // The text is the number, the first string as the name, the agent, then the values after
    // binding 0. In the first case 27 is left out, "abc" appears as name and again as value, and 5
    // is written in decimal. Without a string the name's line stays empty.
    Case cases[] = {
        // The channel's source number (binding 0) stays out of the text.
        {Trap(58916865, {"i:27", "abc", "i:5"}), "58916865\nabc\n192.0.2.7\nabc\n5"},
        {Trap(58916865, {}, "10.0.0.1"), "58916865\n\n10.0.0.1"},
        {Trap(58916865, {"i:27"}), "58916865\n\n192.0.2.7"},
        // An empty string adds nothing; a string stops at a zero byte; an
        // identifier is no text.
        {Trap(58785794, {"i:1", "node1", "", "o:", std::string("de\0sc", 5), "i:-3"}),
         "58785794\nnode1\n192.0.2.7\nnode1\nde\n-3"},
        // A name longer than any fixed buffer arrives whole.
        {Trap(50790407, {"i:1", longName}), "50790407\n" + longName + "\n192.0.2.7\n" + longName},
    };
    for (Case& c : cases) EXPECT_EQ(c.text, trapText(c.trap.pdu));
}

TEST(CollectorCollections, NotificationTextsNameTheCollectionAndItsObjects) {
    // Each part ends with a line break, the last one too, unlike the text of a trap. A null name
    // gives an empty line.
    EXPECT_EQ("99990001\nrouters\n", collectionText(kCollectionAdded, "routers"));
    EXPECT_EQ("99990002\nrouters\n", collectionText(kCollectionDeleted, "routers"));
    EXPECT_EQ("99990002\n\n", collectionText(kCollectionDeleted, nullptr));
    // 4000000000 does not fit a signed 32-bit integer, so this id shows that ids are written as
    // unsigned numbers.
    QZwObjectId ids[] = {7, 12, 4000000000u};
    // An empty list and a missing list must give the same text: number and name with no ids after
    // them.
    QZwObjectIdList three{3, ids}, none{0, nullptr};
    char name[] = "web";
    zrCollectionChangeList added{name, &three}, empty{name, &none}, noList{name, nullptr};
    EXPECT_EQ("99990003\nweb\n7\n12\n4000000000\n", changeText(kObjectsAdded, added));
    EXPECT_EQ("99990004\nweb\n", changeText(kObjectsRemoved, empty));
    EXPECT_EQ("99990003\nweb\n", changeText(kObjectsAdded, noList));
}

TEST(CollectorSettings, ZerosBecomeTheDefaultsAndAbsentTextsEmpty) {
    // Shows the four texts separated by "|" and then timeout, retry, poll interval and port.
    auto shown = [](jnitest::ConfEntry e) {
        QZsnmpConfEntry r = e.record();
        const SnmpSettings s = settingsOf(r);
        return s.name + "|" + s.community + "|" + s.setCommunity + "|" + s.proxy + "|" + std::to_string(s.timeout) +
               " " + std::to_string(s.retry) + " " + std::to_string(s.pollInterval) + " " +
               std::to_string(s.remotePort);
    };
    // With nothing set, the four zeros become 20, 3, 300 and 161.
    EXPECT_EQ("||||20 3 300 161", shown({}));
    EXPECT_EQ("10.1.1.1|pub|priv|*|15 1 60 1161", shown({"10.1.1.1", "pub", "priv", "*", 15, 1, 60, 1161}));
    // Each number is replaced on its own: the zeros for timeout and poll interval become 20 and
    // 300, while retry 2 and port 162 stay.
    EXPECT_EQ("|pub|||20 2 300 162", shown({"", "pub", "", "", 0, 2, 0, 162}));
}

// Leading letters A and D are skipped and the next one ends the key: "DDA9.9" gives "9.9",
// "10.1A2.3" gives "10.1". A text of these letters alone, like an empty or null one, gives an
// empty key.
TEST(CollectorSettings, TheKeyIsTheFirstTokenBetweenTheLettersAAndD) {
    const std::vector<std::pair<const char*, std::string>> table = {
        {"10.1.2.3", "10.1.2.3"}, {"A10.1.2.3D", "10.1.2.3"}, {"10.1A2.3", "10.1"},
        {"DDA9.9", "9.9"},        {"AD", ""},                 {"", ""},
        {nullptr, ""},
    };
    // The message replaces a null text, which must not be written to a stream as a C string.
    for (const auto& [text, key] : table) EXPECT_EQ(key, snmpKey(text)) << (text ? text : "(null)");
}

TEST(CollectorHostNames, TheNameWithADotWinsThenTheAddress) {
    char official[] = "gw.example.net", bare[] = "gw", alias1[] = "router", alias2[] = "gw.lan";
    // Four raw bytes in network order, as a hostent holds them, and not a text.
    unsigned char address[4] = {192, 0, 2, 9};
    char* addresses[] = {reinterpret_cast<char*>(address), nullptr};
    char* aliases[] = {alias1, alias2, nullptr};
    char* noAliases[] = {nullptr};
    hostent withDot{official, aliases, AF_INET, 4, addresses};
    hostent aliasDot{bare, aliases, AF_INET, 4, addresses};
    hostent neither{bare, noAliases, AF_INET, 4, addresses};
    // The official name wins although the alias "gw.lan" has a dot as well. In the next case
    // "router" is passed over and "gw.lan" is taken; with no dotted name the address is written
    // out.
    EXPECT_EQ("gw.example.net", fqdnOf(&withDot));
    EXPECT_EQ("gw.lan", fqdnOf(&aliasDot));
    EXPECT_EQ("192.0.2.9", fqdnOf(&neither));
    EXPECT_EQ("", fqdnOf(nullptr));
}

TEST(CollectorTrace, LinesAreAsLongAsTheirText) {
    const std::string big(3000, 'x');
    // The result has 3010 characters, ten for "a.cpp.12: " and 3000 for the text, and none may be
    // cut.
    EXPECT_EQ("a.cpp.12: " + big, format("%s.%d: %s", "a.cpp", 12, big.c_str()));
    EXPECT_EQ("", format("%s", ""));
}

}  // namespace
