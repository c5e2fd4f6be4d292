// The MIB library over a compiled file made by the real loader: names both
// ways, triples into bindings, the printed form, and the loader's refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzmib.h"
#include "qztest.h"

namespace {

// The first directory comes from the build, the second must be installed on the machine: the
// fixture loads both and fails without them.
const std::string kModules = MIB_MODULE_DIR;
const std::string kDebianModules = "/usr/share/snmp/mibs";

qztest::RunResult mibload(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qztest::binPath("mibload")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

// A refused text gives an empty vector, and rc, when passed, receives the reader's own return
// value. Tests that expect a refusal look at rc.
std::vector<ObjectID> oidOf(const char* text, int* rc = nullptr) {
    ObjectID buf[QZSNMP_MAX_SUBID_LEN];
    int n = QZSNMP_MAX_SUBID_LEN;
    int r = QZmib_read_objid(text, buf, &n);
    if (rc) *rc = r;
    if (r != 0) return {};
    return std::vector<ObjectID>(buf, buf + n);
}

// Returning a std::string copies the text out of the per-thread buffer, so a result outlives the
// next conversion.
std::string numeric(const std::vector<ObjectID>& o) {
    return QZmibGetNumericObjidStr(o.data(), static_cast<int>(o.size()));
}

// Each test starts from a compiled file freshly made out of both module sets, so a test may load
// something else without disturbing the next one. The tests share that one file and its lock and
// therefore must not run at the same time.
class Mib : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::RunResult r = mibload({kModules, kDebianModules});
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a file left over from an earlier load.
        ASSERT_EQ(0, r.exitCode()) << r.err;
        // Without this, lookups could go on using a tree mapped before the load.
        QZmib_reset();
    }
    void TearDown() override { QZmib_reset(); }
};

// Covers the ways into QZmib_read_objid: a descriptor with arcs after it, plain numbers with and
// without a leading dot, a full path of names from the root, and numbers and names mixed as in
// ".1.3.dod.internet". The last row has the largest arc allowed, at a place where the tree has no
// node.
TEST_F(Mib, NamesOfEveryFormReadToTheSameIdentifiers) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"sysDescr.0", ".1.3.6.1.2.1.1.1.0"},
        {"ifDescr.2", ".1.3.6.1.2.1.2.2.1.2.2"},
        {"system", ".1.3.6.1.2.1.1"},
        {"1.3.6.1.2.1.1.3.0", ".1.3.6.1.2.1.1.3.0"},
        {".1.3.6.1.2.1.1.3.0", ".1.3.6.1.2.1.1.3.0"},
        {".iso.org.dod.internet.mgmt.mib-2.system.sysUpTime.0", ".1.3.6.1.2.1.1.3.0"},
        {"iso.org.dod.internet", ".1.3.6.1"},
        {".1.3.dod.internet", ".1.3.6.1"},
        {"snmpInPkts.0", ".1.3.6.1.2.1.11.1.0"},
        {"ipRouteDest.10.0.0.1", ".1.3.6.1.2.1.4.21.1.1.10.0.0.1"},
        {".iso.org.dod.internet.private.enterprises.wyck.nm.snmp.trap.trapDestinationTable."
         "trapDestinationEntry.trapDestination.10.1.2.3",
         ".1.3.6.1.4.1.2.6.4.5.1.1.1.10.1.2.3"},
        {"daemonEntry", ".1.3.6.1.4.1.2.6.4.6.4.1"},
        {"netSnmpAgentOIDs", ".1.3.6.1.4.1.8072.3.2"},  // from Debian's modules
        // Our modules of the groups beyond MIB-II, where their RFCs place them.
        {"sysORDescr.3", ".1.3.6.1.2.1.1.9.1.3.3"},
        {"snmpSetSerialNo.0", ".1.3.6.1.6.3.1.1.6.1.0"},
        {"ifHighSpeed.2", ".1.3.6.1.2.1.31.1.1.1.15.2"},
        {"ifCounterDiscontinuityTime.2", ".1.3.6.1.2.1.31.1.1.1.19.2"},
        {"ifStackStatus.0.1", ".1.3.6.1.2.1.31.1.2.1.3.0.1"},
        {"ipSystemStatsHCInOctets.1", ".1.3.6.1.2.1.4.31.1.1.6.1"},
        {"ipIfStatsRefreshRate.1.2", ".1.3.6.1.2.1.4.31.3.1.47.1.2"},
        {"ipAddressStorageType.1.4.127.0.0.1", ".1.3.6.1.2.1.4.34.1.11.1.4.127.0.0.1"},
        {"ipv6InterfaceForwarding.1", ".1.3.6.1.2.1.4.30.1.8.1"},
        {"icmpMsgStatsOutPkts.1.3", ".1.3.6.1.2.1.5.30.1.4.1.3"},
        {"inetCidrRouteStatus", ".1.3.6.1.2.1.4.24.7.1.17"},
        {"hrSWRunName.1", ".1.3.6.1.2.1.25.4.2.1.2.1"},
        {"hrFSLastPartialBackupDate.1", ".1.3.6.1.2.1.25.3.8.1.9.1"},
        {"hrSWInstalledDate.5", ".1.3.6.1.2.1.25.6.3.1.5.5"},
        {"hrFSLinuxExt2", ".1.3.6.1.2.1.25.3.9.23"},
        {"4294967295.1", ".4294967295.1"},
    };
    for (const auto& c : cases) {
        int rc;
        std::vector<ObjectID> o = oidOf(c.first, &rc);
        EXPECT_EQ(0, rc) << c.first;
        EXPECT_EQ(c.second, numeric(o)) << c.first;
    }
}

// The texts fail at different steps: "" and "." have nothing to read, "sysDescr..0" and "1.3."
// have an empty arc, "4294967296" is one past the range, and "1.3.x" and "1.-3" look for a child
// by a name that no node has. In "sysDescr.0 " the trailing blank makes the last arc no number.
TEST_F(Mib, TextThatIsNoIdentifierIsRefused) {
    for (const char* bad : {"", ".", "noSuchName.0", "sysDescr..0", "1.3.", "1.3.x", "sysDescr.0x1",
                            "4294967296", ".iso.org.nosuch", "1.-3", "sysDescr.0 "}) {
        int rc;
        oidOf(bad, &rc);
        EXPECT_NE(0, rc) << '"' << bad << '"';
    }
    ObjectID buf[4];
    int n = 3;
    EXPECT_NE(0, QZmib_read_objid("1.3.6.1", buf, &n)) << "longer than the buffer";
    n = 3;
    EXPECT_NE(0, QZmib_read_objid("sysDescr", buf, &n)) << "longer than the buffer";
    n = 4;
    EXPECT_EQ(0, QZmib_read_numeric_objid(".1.3.6.1", buf, &n));
    // n is both input and output, so it is set again before each call. The numeric reader refuses
    // "iso" although the loaded tree knows the name.
    n = 4;
    EXPECT_NE(0, QZmib_read_numeric_objid("iso.3", buf, &n));
}

// Checks both directions: the name must match, and reading it back must give the same arcs. The
// last two rows leave the tree, one below "internet" and one at the very first arc, and go on in
// numbers.
TEST_F(Mib, FullNamesReadBackToTheSameIdentifier) {
    const std::vector<std::pair<std::vector<ObjectID>, std::string>> cases = {
        {{1, 3, 6, 1, 2, 1, 1, 1, 0}, ".iso.org.dod.internet.mgmt.mib-2.system.sysDescr.0"},
        {{1, 3, 6, 1, 4, 1, 2, 6, 4, 6, 4, 1, 1, 7},
         ".iso.org.dod.internet.private.enterprises.wyck.nm.snmp.daemons.daemonTable.daemonEntry.daemonName.7"},
        {{1, 3, 6, 1, 9, 9}, ".iso.org.dod.internet.9.9"},
        {{7, 1}, ".7.1"},
    };
    for (const auto& c : cases) {
        std::string name = QZmib_get_objid_name(c.first.data(), static_cast<int>(c.first.size()));
        EXPECT_EQ(c.second, name);
        EXPECT_EQ(c.first, oidOf(name.c_str())) << name;
    }
}

// Every row that must succeed gives the expected tag and value bytes; a row that must fail gives
// just the code, 1 for the variable, 2 for the type, 3 for the value. The integer rows sit on the
// edges: -2147483648 and 4294967295 are accepted, 2147483648 as INTEGER and 4294967296 as Counter
// are not.
TEST_F(Mib, TriplesBecomeBindingsOrSayWhatIsWrong) {
    struct Case {
        const char *var, *type, *value;
        int rc;
        uint8_t tag;
        std::vector<uint8_t> bytes;
    };
    // Gives the four bytes as this host stores them, which is also how QZmib_str_to_var copies a
    // number into the binding.
    auto le = [](uint32_t v) {
        std::vector<uint8_t> b(4);
        memcpy(b.data(), &v, 4);
        return b;
    };
    const std::vector<Case> cases = {
        {"sysContact.0", "OctetString", "ops \"desk\"", 0, QZASN_OCTET_STR, {'o', 'p', 's', ' ', '"', 'd', 'e', 's', 'k', '"'}},
        {"sysContact.0", "hexstring", "0a 1B:ff", 0, QZASN_OCTET_STR, {0x0a, 0x1b, 0xff}},
        {"sysContact.0", "HexString", "", 0, QZASN_OCTET_STR, {}},
        {"ifAdminStatus.1", "INTEGER", "-2147483648", 0, QZASN_INTEGER, le(0x80000000u)},
        {"ifAdminStatus.1", "integer", "2", 0, QZASN_INTEGER, le(2)},
        {"ifInOctets.1", "Counter", "4294967295", 0, QZASN_COUNTER, le(0xFFFFFFFFu)},
        {"ifSpeed.1", "Gauge", "0", 0, QZASN_GAUGE, le(0)},
        {"sysUpTime.0", "TimeTicks", "100", 0, QZASN_TIMETICKS, le(100)},
        {"ipRouteNextHop.0.0.0.0", "IpAddress", "10.1.2.3", 0, QZASN_IPADDRESS, {10, 1, 2, 3}},
        {"sysObjectID.0", "Opaque", "C0FFEE", 0, QZASN_OPAQUE, {0xc0, 0xff, 0xee}},
        {"sysObjectID.0", "NULL", "whatever", 0, QZASN_NULL, {}},
        {"noSuchVariable.0", "INTEGER", "1", 1, 0, {}},
        {"1", "INTEGER", "1", 1, 0, {}},
        {"sysContact.0", "String", "x", 2, 0, {}},
        {"ifAdminStatus.1", "INTEGER", "2147483648", 3, 0, {}},
        {"ifAdminStatus.1", "INTEGER", "", 3, 0, {}},
        {"ifAdminStatus.1", "INTEGER", "1x", 3, 0, {}},
        {"ifInOctets.1", "Counter", "-1", 3, 0, {}},
        {"ifInOctets.1", "Counter", "4294967296", 3, 0, {}},
        {"ipRouteNextHop.0.0.0.0", "IpAddress", "10.1.2", 3, 0, {}},
        {"ipRouteNextHop.0.0.0.0", "IpAddress", "10.1.2.256", 3, 0, {}},
        {"sysContact.0", "HexString", "0a1", 3, 0, {}},
        {"sysContact.0", "HexString", "0g", 3, 0, {}},
        {"sysObjectID.0", "ObjectID", "no.such", 3, 0, {}},
    };
    for (const Case& c : cases) {
        ObjectID buf[QZSNMP_MAX_SUBID_LEN];
        QZsnmpVarBind vb{};
        // QZmib_str_to_var writes the identifier through this pointer and returns 1 when it is
        // null, so the buffer must be attached before the call.
        vb.oid = buf;
        int rc = QZmib_str_to_var(c.var, c.type, c.value, &vb);
        EXPECT_EQ(c.rc, rc) << c.var << ' ' << c.type << ' ' << c.value;
        // A failed call hands over no block, so there is nothing to compare or to free.
        if (rc != 0) continue;
        EXPECT_EQ(c.tag, vb.type) << c.type;
        // A NULL binding has a null value pointer and therefore no bytes to build a vector from.
        if (c.tag != QZASN_NULL) {
            EXPECT_EQ(c.bytes, std::vector<uint8_t>(vb.val.string, vb.val.string + c.bytes.size())) << c.type;
        }
        free(vb.val.string);
    }
    ObjectID buf[QZSNMP_MAX_SUBID_LEN];
    QZsnmpVarBind vb{};
    vb.oid = buf;
    // ObjectID has its own check because its value is an array of sub-identifiers. Seven of them
    // come back, and val_len is passed on as that count.
    ASSERT_EQ(0, QZmib_str_to_var("sysObjectID.0", "ObjectID", "enterprises.8072", &vb));
    EXPECT_EQ(".1.3.6.1.4.1.8072", std::string(QZmibGetNumericObjidStr(vb.val.objid, static_cast<int>(vb.val_len))));
    free(vb.val.objid);
}

// Each row is a binding built by hand with the exact line it must print. The rows cover escaping,
// forced hex, bytes that are not text, an empty string, and a type that format has no case for,
// which falls to the generic "Type 0x46" form.
TEST_F(Mib, BindingsPrintAsNameColonTypeAndValue) {
    ObjectID descr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    // The tree has no node 9 below "internet", so the printed name stops there and the rest stays
    // numeric.
    ObjectID far[] = {1, 3, 6, 1, 9, 9};
    uint8_t text[] = {'a', '"', 'b', '\\'};
    uint8_t bin[] = {0x00, 0x1f, 0xa0};
    uint8_t ip[] = {192, 168, 1, 2};
    int32_t neg = -5;
    uint32_t big = 4294967295u;
    ObjectID val[] = {1, 3, 6, 1, 4, 1, 8072};
    struct Case {
        ObjectID* oid;
        uint32_t len;
        uint8_t type;
        void* val;
        uint32_t valLen;
        int strict;
        const char* want;
    };
    const std::vector<Case> cases = {
        {descr, 9, QZASN_OCTET_STR, text, 4, 0, "sysDescr.0 : OCTET STRING \"a\\\"b\\\\\""},
        {descr, 9, QZASN_OCTET_STR, text, 4, 1, "sysDescr.0 : OCTET STRING Hex: 61 22 62 5C"},
        {descr, 9, QZASN_OCTET_STR, bin, 3, 0, "sysDescr.0 : OCTET STRING Hex: 00 1F A0"},
        {descr, 9, QZASN_OCTET_STR, bin, 0, 0, "sysDescr.0 : OCTET STRING \"\""},
        {descr, 9, QZASN_INTEGER, &neg, 1, 0, "sysDescr.0 : INTEGER -5"},
        {descr, 9, QZASN_COUNTER, &big, 1, 0, "sysDescr.0 : Counter 4294967295"},
        {descr, 9, QZASN_GAUGE, &big, 1, 0, "sysDescr.0 : Gauge 4294967295"},
        {descr, 9, QZASN_TIMETICKS, &big, 1, 0, "sysDescr.0 : TimeTicks 4294967295"},
        {descr, 9, QZASN_IPADDRESS, ip, 4, 0, "sysDescr.0 : IpAddress 192.168.1.2"},
        {descr, 9, QZASN_OBJECT_ID, val, 7, 0, "sysDescr.0 : OBJECT IDENTIFIER .1.3.6.1.4.1.8072"},
        {descr, 9, QZASN_NULL, nullptr, 0, 0, "sysDescr.0 : NULL"},
        {descr, 9, QZASN_OPAQUE, bin, 3, 0, "sysDescr.0 : Opaque Hex: 00 1F A0"},
        {far, 6, 0x46, bin, 3, 0, "internet.9.9 : Type 0x46 Hex: 00 1F A0"},
    };
    for (const Case& c : cases) {
        // The flag is global to the process. It is set for each row, and put back to 0 after the
        // loop so that later tests do not inherit strict output.
        useStrictHex = c.strict;
        QZsnmpVarBind vb{};
        vb.oid = c.oid;
        vb.oid_length = c.len;
        vb.type = c.type;
        vb.val.string = static_cast<uint8_t*>(c.val);
        vb.val_len = c.valLen;
        char buf[256];
        int need = QZmib_sprint_variable(buf, sizeof buf, &vb, 0);
        EXPECT_EQ(c.want, std::string(buf));
        // The return value must be the length of the complete line.
        EXPECT_EQ(static_cast<int>(strlen(c.want)), need);
        // Eight bytes leave room for seven characters and the terminator, less than any of the
        // expected lines needs, so each row also exercises the cut.
        char tiny[8];
        QZmib_sprint_variable(tiny, sizeof tiny, &vb, 0);
        EXPECT_EQ(std::string(c.want).substr(0, 7), tiny) << "cut and terminated";
    }
    useStrictHex = 0;
}

// A module that cannot be read names its file and line, and the compiled
// file in place stays byte for byte.
TEST_F(Mib, MalformedModuleLeavesThePreviousDatabase) {
    // Taken after SetUp has loaded the good modules; every failed load below is compared with this
    // content.
    std::string before = qztest::readFile(QZMIB_COMPILED_FILE);
    ASSERT_FALSE(before.empty());
    std::string dir = qztest::makeTempDir("mib");
    // Each pair is a module text and what must follow the file name in the error. An unterminated
    // string is reported at the line where its quote opens, 4 here, and a missing END at the line
    // where the module begins. The row with "x(1y)" checks the position alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"BAD-MIB DEFINITIONS ::= BEGIN\nfoo OBJECT IDENTIFIER ::= { mib-2 99 }\nbar OBJECT IDENTIFIER ::= mib-2 7\nEND\n",
         ":3: expected \"{\" after ::= of bar"},
        {"BAD-MIB DEFINITIONS ::= BEGIN\n\nfoo OBJECT IDENTIFIER ::= { mib-2 }\nEND\n", ":3: the value of foo"},
        {"BAD-MIB DEFINITIONS ::= BEGIN\nfoo OBJECT-TYPE\n SYNTAX INTEGER\n DESCRIPTION \"never closed\n ::= { mib-2 9 }\nEND\n",
         ":4: unterminated quoted text"},
        {"BAD-MIB DEFINITIONS ::= BEGIN\nfoo OBJECT IDENTIFIER ::= { mib-2 98 }\n", ":1: module without END"},
        {"BAD-MIB DEFINITIONS ::= BEGIN\nfoo OBJECT IDENTIFIER ::= { mib-2 x(1y) 3 }\nEND\n", ":2: "},
        {"BAD-MIB DEFINITIONS ::= BEGIN\n  ) \nEND\n", ":2: unbalanced \")\""},
        {"just some words\n", ":1: expected a module"},
    };
    for (const auto& c : cases) {
        std::string file = dir + "/BAD-MIB.txt";
        qztest::writeFile(file, c.first);
        // The good modules are passed along with the bad file, which shows that one unreadable
        // file stops the whole load and that none of it reaches the compiled file.
        qztest::RunResult r = mibload({kModules, file});
        EXPECT_EQ(1, r.exitCode()) << c.first;
        EXPECT_NE(std::string::npos, r.err.find("mibload: " + file + c.second)) << r.err;
        EXPECT_EQ(before, qztest::readFile(QZMIB_COMPILED_FILE));
        EXPECT_NE(0, access(QZMIB_LOCK_FILE, F_OK)) << "the lock is given back";
    }
    // A path that does not exist fails in the same way, but the message carries the system's error
    // text instead of a line number.
    qztest::RunResult r = mibload({kModules, dir + "/missing.txt"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("missing.txt: No such file")) << r.err;
    EXPECT_EQ(before, qztest::readFile(QZMIB_COMPILED_FILE));
}

// Definitions whose parents live in modules not loaded are left out; the
// rest loads. A module defining its nodes before their parents loads too.
TEST_F(Mib, MissingImportsAreToleratedAndOrderDoesNotMatter) {
    std::string dir = qztest::makeTempDir("mib");
    // "lost" hangs below a name that no loaded module defines. "leaf" comes before its parent
    // "early", and the two dashes in its description must not start a comment inside the quotes.
    qztest::writeFile(dir + "/A.txt",
                      "A-MIB DEFINITIONS ::= BEGIN\n"
                      "IMPORTS elsewhere FROM NOT-LOADED-MIB;\n"
                      "lost OBJECT IDENTIFIER ::= { elsewhere 1 }\n"
                      "leaf OBJECT-TYPE SYNTAX Counter32 MAX-ACCESS read-only STATUS current\n"
                      "  DESCRIPTION \"a -- not a comment\" ::= { early 2 }\n"
                      "early OBJECT IDENTIFIER ::= { enterprises 77777 }\n"
                      "END\n");
    qztest::RunResult r = mibload({"-v", kModules, dir + "/A.txt"});
    // A definition left out is reported on the error stream because of -v, but the load still
    // succeeds. The 3 is the line of "lost" in A.txt.
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("A.txt:3: lost: parent not loaded")) << r.err;
    QZmib_reset();
    // 77777 comes from "early" and 2 from "leaf", so this result needs the later definition to
    // have been resolved.
    EXPECT_EQ(".1.3.6.1.4.1.77777.2.0", numeric(oidOf("leaf.0")));
    int rc;
    oidOf("lost", &rc);
    EXPECT_NE(0, rc);
}

// Every definition of the station's own modules hangs below one they
// define themselves.
TEST_F(Mib, OurModulesAloneLeaveNothingOut) {
    // The second module directory is left out on purpose, so a definition that depended on it
    // would be reported with -v and make the error output non-empty.
    qztest::RunResult r = mibload({"-v", kModules});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_NE(std::string::npos, r.out.find("(0 definitions left out)")) << r.out;
}

// The tools wait while the lock is there; the loader takes over a lock left
// by a process that is gone, and refuses one held by a live process.
TEST_F(Mib, TheLoaderHoldsItsLock) {
    // The lock file holds a process number and a newline. The test writes its own number, which
    // belongs to a live process for as long as the test runs, so the loader must refuse.
    qztest::writeFile(QZMIB_LOCK_FILE, std::to_string(getpid()) + "\n");
    qztest::RunResult r = mibload({kModules});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("another load is running")) << r.err;
    // This number is above the highest process number Linux hands out, so no live process can have
    // it. The loader must replace the lock, finish its load and remove the file again.
    qztest::writeFile(QZMIB_LOCK_FILE, "999999999\n");
    r = mibload({kModules});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_NE(0, access(QZMIB_LOCK_FILE, F_OK));
}

// Uses no fixture, since nothing needs to be loaded. With an empty tree the reader starts at
// kNoNode: numbers pass, a descriptor is refused, and the full name of an identifier consists of
// its numbers.
TEST(MibWithoutFile, OnlyNumbersAreUnderstood) {
    setenv("QZMIB_FILE", "/usr/QZ/conf/none.db", 1);
    // The reset after setting the variable drops a tree mapped earlier, which would otherwise
    // still answer for names. The reset at the end does the same for later tests once the variable
    // is gone.
    QZmib_reset();
    EXPECT_EQ(".1.3.6", numeric(oidOf("1.3.6")));
    int rc;
    oidOf("sysDescr.0", &rc);
    EXPECT_NE(0, rc);
    ObjectID o[] = {1, 3, 6};
    EXPECT_EQ(".1.3.6", std::string(QZmib_get_objid_name(o, 3)));
    unsetenv("QZMIB_FILE");
    QZmib_reset();
}

}  // namespace
