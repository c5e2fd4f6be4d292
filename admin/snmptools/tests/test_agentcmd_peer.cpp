// The agent commands side by side with net-snmp's tools on the same agent in
// the same run: our names go through the MIB library to identifiers and the
// answers are compared value by value with net-snmp's numeric output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzmib.h"
#include "snmptools_fixture.h"

namespace {

using snmptoolstest::AgentTest;
using snmptoolstest::lines;

struct Value {
    std::string oid;   // numeric, leading dot
    std::string type;  // our type names
    std::string value; // strings as upper-case hex without blanks
    bool operator==(const Value& o) const { return oid == o.oid && type == o.type && value == o.value; }
};

std::string hexOnly(const std::string& s) {
    std::string out;
    for (char c : s)
        if (isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string hexOf(const std::string& s) {
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Unquotes net-snmp's STRING: "..." (backslash escapes \" and \\).
std::string unquote(const std::string& v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] == '\\' && i + 2 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

// net-snmp's "-On -Oe -Ot" output, with continuation lines of long values.
std::vector<Value> parseTheirs(const std::string& out) {
    static const std::map<std::string, std::string> types = {
        {"STRING", "OCTET STRING"}, {"Hex-STRING", "OCTET STRING"}, {"OID", "OBJECT IDENTIFIER"},
        {"INTEGER", "INTEGER"},     {"Counter32", "Counter"},       {"Gauge32", "Gauge"},
        {"IpAddress", "IpAddress"}, {"Timeticks", "TimeTicks"},     {"Opaque", "Opaque"},
        {"Network Address", "IpAddress"}};
    std::vector<std::string> joined;
    for (const std::string& l : lines(out)) {
        if (l == "End of MIB") break;
        if (!l.empty() && l[0] == '.')
            joined.push_back(l);
        else if (!joined.empty())
            joined.back() += "\n" + l;
    }
    std::vector<Value> vals;
    for (const std::string& l : joined) {
        size_t eq = l.find(" = ");
        if (eq == std::string::npos) continue;
        Value v{l.substr(0, eq), "", ""};
        std::string rest = l.substr(eq + 3);
        size_t colon = rest.find(": ");
        std::string t = colon == std::string::npos ? "" : rest.substr(0, colon);
        if (colon != std::string::npos && types.count(t)) {
            v.type = types.at(t);
            std::string val = rest.substr(colon + 2);
            if (t == "STRING")
                v.value = hexOf(unquote(val));
            else if (t == "Hex-STRING" || t == "Opaque")
                v.value = hexOnly(val);
            else
                v.value = val;
        } else if (rest == "\"\"") {
            v.type = "OCTET STRING";
        } else if (rest.find_first_not_of("0123456789") == std::string::npos && !rest.empty()) {
            v.type = "TimeTicks";  // -Ot prints ticks bare
            v.value = rest;
        } else {
            v.type = "?" + rest;
        }
        if (v.type == "OCTET STRING" && t == "Opaque") v.type = "Opaque";
        vals.push_back(v);
    }
    return vals;
}

// Our "name : Type value" lines, names mapped to identifiers by the MIB library.
std::vector<Value> parseOurs(const std::string& out) {
    static const std::vector<std::string> types = {"OCTET STRING", "OBJECT IDENTIFIER", "INTEGER", "Counter",
                                                   "Gauge",        "TimeTicks",         "IpAddress", "Opaque",
                                                   "NULL"};
    std::vector<Value> vals;
    for (const std::string& l : lines(out)) {
        size_t sep = l.find(" : ");
        if (sep == std::string::npos) continue;
        ObjectID o[QZSNMP_MAX_SUBID_LEN];
        int n = QZSNMP_MAX_SUBID_LEN;
        std::string name = l.substr(0, sep);
        Value v;
        v.oid = QZmib_read_objid(name.c_str(), o, &n) == 0 ? QZmibGetNumericObjidStr(o, n) : "?" + name;
        std::string rest = l.substr(sep + 3);
        for (const std::string& t : types)
            if (rest.compare(0, t.size(), t) == 0) {
                v.type = t;
                std::string val = rest.size() > t.size() ? rest.substr(t.size() + 1) : "";
                if (t == "OCTET STRING" && val.compare(0, 4, "Hex:") == 0)
                    v.value = hexOnly(val.substr(4));
                else if (t == "OCTET STRING")
                    v.value = hexOf(unquote(val));
                else if (t == "Opaque")
                    v.value = hexOnly(val.substr(4));
                else
                    v.value = val;
                break;
            }
        if (v.type.empty()) v.type = "?" + rest;
        vals.push_back(v);
    }
    return vals;
}

bool monotone(const std::string& type) { return type == "Counter" || type == "TimeTicks"; }

// Integers of the machine's memory, storage and processor use: the agent
// reads them again when its cache expires, and a busy machine moves them
// between two walks. Their rows stay; only their values are not compared.
bool movingValue(const std::string& oid) {
    for (const char* p : {".1.3.6.1.2.1.25.2.", ".1.3.6.1.2.1.25.3.3.1.2.", ".1.3.6.1.4.1.2021.4.",
                          ".1.3.6.1.4.1.2021.9.", ".1.3.6.1.4.1.2021.11."})
        if (oid.compare(0, strlen(p), p) == 0) return true;
    return false;
}

// Same identifiers in the same order with the same types; values equal,
// except that counters and ticks of the later run are no smaller, and
// gauges and the machine's use figures may move. Empty when they agree,
// else the first difference.
std::string firstDifference(const std::vector<Value>& earlier, const std::vector<Value>& later) {
    for (size_t i = 0; i < earlier.size() && i < later.size(); ++i) {
        const Value& a = earlier[i];
        const Value& b = later[i];
        const std::string at = "#" + std::to_string(i) + " " + a.oid + ": ";
        if (a.oid != b.oid) return at + "the other walk has " + b.oid;
        if (a.type != b.type) return at + a.type + " against " + b.type;
        if (monotone(a.type)) {
            if (std::stoull(a.value) > std::stoull(b.value)) return at + a.value + " went down to " + b.value;
        } else if (a.type != "Gauge" && !movingValue(a.oid) && a.value != b.value) {
            return at + a.value + " against " + b.value;
        }
    }
    if (earlier.size() != later.size())
        return std::to_string(earlier.size()) + " bindings against " + std::to_string(later.size());
    return "";
}

void expectSame(const std::vector<Value>& earlier, const std::vector<Value>& later, const std::string& what) {
    EXPECT_EQ("", firstDifference(earlier, later)) << what;
}

bool volatileRow(const std::string& oid) { return qzsnmptest::TestAgent::rowMovesByItself(oid); }

class AgentCmdPeer : public AgentTest {};

TEST_F(AgentCmdPeer, GetAgreesForEveryTypeAndTwoVariablesAtOnce) {
    const std::vector<std::pair<std::string, std::string>> vars = {
        {"sysDescr.0", ".1.3.6.1.2.1.1.1.0"},           // OCTET STRING
        {"sysObjectID.0", ".1.3.6.1.2.1.1.2.0"},        // OBJECT IDENTIFIER
        {"sysUpTime.0", ".1.3.6.1.2.1.1.3.0"},          // TimeTicks
        {"ifAdminStatus.1", ".1.3.6.1.2.1.2.2.1.7.1"},  // INTEGER
        {"ifSpeed.1", ".1.3.6.1.2.1.2.2.1.5.1"},        // Gauge
        {"ifInOctets.1", ".1.3.6.1.2.1.2.2.1.10.1"},    // Counter
        {"ipAdEntAddr.127.0.0.1", ".1.3.6.1.2.1.4.20.1.1.127.0.0.1"},  // IpAddress
        {"ifPhysAddress.1", ".1.3.6.1.2.1.2.2.1.6.1"},  // empty OCTET STRING
    };
    for (const auto& v : vars) {
        qztest::RunResult o = ours("agentget_unsecure", {"127.0.0.1", v.first});
        qztest::RunResult t = theirs("snmpget", {v.second});
        ASSERT_EQ(0, o.exitCode()) << v.first << o.err << t.out << t.err;
        ASSERT_EQ(0, t.exitCode()) << t.err;
        expectSame(parseOurs(o.out), parseTheirs(t.out), v.first);
    }
    qztest::RunResult o = ours("agentget_unsecure", {"127.0.0.1", "sysName.0", ".1.3.6.1.2.1.1.2.0"});
    qztest::RunResult t = theirs("snmpget", {".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.2.0"});
    ASSERT_EQ(0, o.exitCode()) << o.err;
    std::vector<Value> ov = parseOurs(o.out);
    EXPECT_EQ(2u, ov.size());
    expectSame(ov, parseTheirs(t.out), "two at once");
}

TEST_F(AgentCmdPeer, GetNextAgrees) {
    for (const char* at : {".1.3.6.1.2.1.1", ".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.2.2.1.2", ".1.3.6.1.2.1.4.20"}) {
        qztest::RunResult o = ours("agentnext_unsecure", {"127.0.0.1", at});
        qztest::RunResult t = theirs("snmpgetnext", {at});
        ASSERT_EQ(0, o.exitCode()) << o.err;
        expectSame(parseOurs(o.out), parseTheirs(t.out), at);
    }
}

TEST_F(AgentCmdPeer, WalksAgreeWithHexOutput) {
    const std::vector<std::pair<std::string, std::string>> roots = {
        {"system", ".1.3.6.1.2.1.1"}, {"ifTable", ".1.3.6.1.2.1.2.2"}};
    for (const auto& r : roots) {
        qztest::RunResult o = ours("agentwalk_unsecure", {"-x", "127.0.0.1", r.first});
        qztest::RunResult t = theirs("snmpwalk", {"-Ox", r.second});
        ASSERT_EQ(0, o.exitCode()) << o.err;
        std::vector<Value> ov = parseOurs(o.out);
        EXPECT_GT(ov.size(), 3u) << o.out;
        expectSame(ov, parseTheirs(t.out), r.first);
    }
}

TEST_F(AgentCmdPeer, WholeMibWalkAgrees) {
    // A loaded machine can still move a row nobody foresaw between the two
    // walks; a fault of ours shows in every pair of walks, a moving machine
    // not in three.
    qztest::RunResult o;
    std::string difference;
    for (int attempt = 0; attempt < 3; ++attempt) {
        o = ours("agentwalk_unsecure", {"-x", "127.0.0.1"});
        qztest::RunResult t = theirs("snmpwalk", {"-Ox", ".1.3"});
        ASSERT_EQ(0, o.exitCode()) << o.err;
        EXPECT_EQ("End of MIB.", lines(o.out).back());
        std::vector<Value> ov, tv;
        for (const Value& v : parseOurs(o.out))
            if (!volatileRow(v.oid)) ov.push_back(v);
        for (const Value& v : parseTheirs(t.out))
            if (!volatileRow(v.oid)) tv.push_back(v);
        EXPECT_GT(ov.size(), 100u);
        difference = firstDifference(ov, tv);
        if (difference.empty()) break;
    }
    EXPECT_EQ("", difference) << "whole MIB, in each of three pairs of walks; the last";
    // Every identifier of the walk reads back from its full name.
    for (const Value& v : parseOurs(o.out)) {
        ObjectID a[QZSNMP_MAX_SUBID_LEN], b[QZSNMP_MAX_SUBID_LEN];
        int an = QZSNMP_MAX_SUBID_LEN, bn = QZSNMP_MAX_SUBID_LEN;
        ASSERT_EQ(0, QZmib_read_objid(v.oid.c_str(), a, &an));
        std::string full = QZmib_get_objid_name(a, an);
        ASSERT_EQ(0, QZmib_read_objid(full.c_str(), b, &bn)) << full;
        ASSERT_EQ(std::vector<ObjectID>(a, a + an), std::vector<ObjectID>(b, b + bn)) << full;
    }
}

TEST_F(AgentCmdPeer, LongTableWalksAgree) {
    qztest::RunResult o = ours("agentwalk_unsecure", {"-x", "127.0.0.1", snmptoolstest::kPassTableBase});
    qztest::RunResult t = theirs("snmpwalk", {"-Ox", snmptoolstest::kPassTableBase});
    ASSERT_EQ(0, o.exitCode()) << o.err;
    std::vector<Value> ov = parseOurs(o.out);
    EXPECT_EQ(2400u, ov.size());
    expectSame(ov, parseTheirs(t.out), "long table");
}

// The groups Debian's agent serves beyond MIB-II print under the names of
// their own objects: a row of a table the MIB lacks would print under the
// table's, its entry's or the group's name with the rest as numbers.
TEST_F(AgentCmdPeer, WalksNameTheObjectsOfTheAgentsGroups) {
    struct Case {
        std::string root;
        std::vector<std::string> names;  // some that must appear
    };
    const std::vector<Case> cases = {
        {"sysORTable", {"sysORID", "sysORDescr", "sysORUpTime"}},
        {"ifXTable", {"ifName", "ifInMulticastPkts", "ifHighSpeed", "ifPromiscuousMode", "ifAlias"}},
        {"ip", {"ipForwarding", "ipv6IpForwarding", "ipSystemStatsInReceives", "ipIfStatsInOctets", "ipAddressIfIndex",
                "ipAddressPrefixOrigin", "inetCidrRouteIfIndex"}},
        {"icmp", {"icmpInMsgs", "icmpStatsInMsgs", "icmpMsgStatsOutPkts"}},
        {"host", {"hrSystemUptime", "hrMemorySize", "hrStorageDescr", "hrDeviceDescr", "hrProcessorFrwID",
                  "hrFSMountPoint", "hrSWRunName", "hrSWRunPerfMem", "hrSWInstalledName"}},
    };
    const std::vector<std::string> groups = {"mib-2", "system", "ip", "icmp", "host", "ifMIB", "ifMIBObjects",
                                             "ipTrafficStats", "ipForward", "hrSystem", "hrStorage", "hrDevice",
                                             "hrSWRun", "hrSWRunPerf", "hrSWInstalled"};
    for (const Case& c : cases) {
        qztest::RunResult o = ours("agentwalk_unsecure", {"127.0.0.1", c.root});
        ASSERT_EQ(0, o.exitCode()) << c.root << o.err;
        std::set<std::string> seen;
        for (const std::string& l : lines(o.out)) {
            size_t sep = l.find(" : ");
            if (sep == std::string::npos) continue;
            std::string descriptor = l.substr(0, l.find('.'));
            ASSERT_FALSE(descriptor.empty()) << c.root << ": " << l;
            EXPECT_TRUE(isalpha(static_cast<unsigned char>(descriptor[0]))) << c.root << ": " << l;
            auto endsWith = [&](const char* tail) {
                size_t n = strlen(tail);
                return descriptor.size() > n && descriptor.compare(descriptor.size() - n, n, tail) == 0;
            };
            EXPECT_FALSE(endsWith("Table") || endsWith("Entry") ||
                         std::find(groups.begin(), groups.end(), descriptor) != groups.end())
                << c.root << ": " << l;
            seen.insert(descriptor);
        }
        for (const std::string& n : c.names) EXPECT_EQ(1u, seen.count(n)) << c.root << " has no " << n << "\n" << o.out;
    }
    // -f gives the same rows under their full names from .iso.
    qztest::RunResult o = ours("agentwalk_unsecure", {"-f", "127.0.0.1", "sysORTable"});
    ASSERT_EQ(0, o.exitCode()) << o.err;
    std::vector<std::string> full = lines(o.out);
    ASSERT_FALSE(full.empty());
    for (const std::string& l : full)
        EXPECT_EQ(0u, l.find(".iso.org.dod.internet.mgmt.mib-2.system.sysORTable.sysOREntry.sysOR")) << l;
}

// Each type keyword of ours set, and read back by net-snmp; each of
// net-snmp's set, and read back by ours.
TEST_F(AgentCmdPeer, SetsOfEveryTypeReadBackByTheOtherTool) {
    struct Case {
        int column;
        const char* ourType;
        const char* value;
        const char* theirType;
        const char* theirValue;
        const char* want;  // as our parse of either tool gives it
    };
    const std::vector<Case> cases = {
        {1, "INTEGER", "-42", "i", "-43", "INTEGER"},
        {2, "OctetString", "new text", "s", "other text", "OCTET STRING"},
        {8, "HexString", "00 01 FE", "x", "0A0B", "OCTET STRING"},
        {3, "ObjectID", ".1.3.6.1.4.1.8072.77", "o", ".1.3.6.1.4.1.8072.78", "OBJECT IDENTIFIER"},
        {4, "IpAddress", "192.168.7.9", "a", "192.168.7.10", "IpAddress"},
        {6, "Gauge", "123456", "u", "123457", "Gauge"},
        {7, "TimeTicks", "98765", "t", "98766", "TimeTicks"},
        {5, "Counter", "4242", nullptr, nullptr, "Counter"},
    };
    int row = 10;
    for (const Case& c : cases) {
        ++row;
        std::string oid = std::string(snmptoolstest::kPassTableBase) + ".1." + std::to_string(c.column) + "." +
                          std::to_string(row);
        qztest::RunResult o = ours("agentset_unsecure", {"127.0.0.1", oid, c.ourType, c.value},
                                   qzsnmptest::TestAgent::kWriteCommunity);
        ASSERT_EQ(0, o.exitCode()) << c.ourType << o.err;
        qztest::RunResult t = theirs("snmpget", {"-Ox", oid});
        std::vector<Value> tv = parseTheirs(t.out);
        ASSERT_EQ(1u, tv.size()) << t.out << t.err;
        std::vector<Value> ov = parseOurs(o.out);
        ASSERT_EQ(1u, ov.size()) << o.out;
        EXPECT_EQ(c.want, tv[0].type) << c.ourType;
        EXPECT_EQ(ov[0], tv[0]) << c.ourType << " echoed as read";
        if (!c.theirType) continue;
        t = theirs("snmpset", {oid, c.theirType, c.theirValue}, qzsnmptest::TestAgent::kWriteCommunity);
        ASSERT_EQ(0, t.exitCode()) << t.err;
        o = ours("agentget_unsecure", {"-x", "127.0.0.1", oid});
        ov = parseOurs(o.out);
        ASSERT_EQ(1u, ov.size()) << o.out;
        EXPECT_EQ(parseTheirs(t.out).at(0), ov[0]) << c.theirType;
    }
}

// Without -c the community may come from QZSNMP_COMMUNITY, as the action
// server gives it so that no command line shows it; -c still comes first.
// A wrong community gets no answer, so each set has one short try.
TEST_F(AgentCmdPeer, TheCommunityMayComeFromTheEnvironment) {
    const std::string oid = std::string(snmptoolstest::kPassTableBase) + ".1.2.40";
    const std::string write = std::string("QZSNMP_COMMUNITY=") + qzsnmptest::TestAgent::kWriteCommunity;
    struct Case {
        const char* what;
        std::vector<std::string> option;
        std::vector<std::string> env;
        bool sets;
    };
    const Case cases[] = {
        {"from the environment", {}, {write}, true},
        {"-c before the environment", {"-c", qzsnmptest::TestAgent::kWriteCommunity}, {"QZSNMP_COMMUNITY=wrong"},
         true},
        {"a wrong one in the environment", {}, {"QZSNMP_COMMUNITY=wrong"}, false},
        {"a wrong -c before a right one", {"-c", "wrong"}, {write}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string value = "from case " + std::to_string(++n);
        std::vector<std::string> args{"-p", std::to_string(agent_.port()), "-t", "5", "-r", "0"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.insert(args.end(), {"127.0.0.1", oid, "OctetString", value});
        const qztest::RunResult r = snmptoolstest::tool("agentset_unsecure", args, c.env);
        EXPECT_EQ(c.sets, r.exitCode() == 0) << r.out << r.err;
        const qztest::RunResult t = theirs("snmpget", {"-Oqv", oid});
        EXPECT_EQ(c.sets, t.out.find(value) != std::string::npos) << t.out << t.err;
    }
}

}  // namespace
