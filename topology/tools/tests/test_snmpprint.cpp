// SNMP values as text: names through the compiled-in MIB tree (beside
// Debian's snmptranslate reading the standard MIB module), the printers by
// type and by object, the reader of textual identifiers and a message dump.
#include "qzsnmp_api.h"
#include "qztest.h"
#include "snmpprint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs f on a stream in memory and returns what it wrote, so that printers taking a FILE* can be
// compared as strings.
template <typename F>
std::string printed(F f) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    f(out);
    // open_memstream brings buf and len up to date only on a flush or a close, so the stream is
    // closed before they are read. The buffer then belongs to the caller and is freed below.
    fclose(out);
    std::string s(buf, len);
    free(buf);
    return s;
}

std::string nameOf(std::vector<uint32_t> oid) {
    char text[1024];
    sprint_objid(text, sizeof text, oid.data(), static_cast<int>(oid.size()));
    return text;
}

// Starts from zeros, so a case sets only the fields its printer reads. The name must fit in
// MIB_MAX_OID numbers.
MibVariable variable(std::vector<uint32_t> name, int type) {
    MibVariable v{};
    std::copy(name.begin(), name.end(), v.name);
    v.nameLength = static_cast<int>(name.size());
    v.type = type;
    return v;
}

TEST(SnmpPrint, UptimeAndErrorTexts) {
    char text[64];
    // 8640000 ticks are 86400 seconds, exactly one day, which takes the singular form.
    EXPECT_STREQ("1 day, 0:00:00", uptimeString(8640000, text));
    EXPECT_STREQ("1:00:00", uptimeString(360000, text));
    // The sum is 18384500 ticks: two days, three hours, four minutes, and 500 ticks for the five
    // seconds.
    EXPECT_STREQ("2 days, 3:04:05", uptimeString(2 * 8640000 + 360000 * 3 + 6000 * 4 + 500, text));
    // 99 hundredths do not make a whole second, and the fraction is dropped, not rounded.
    EXPECT_STREQ("0:00:00", uptimeString(99, text));
    EXPECT_STREQ("There is no such variable name in this MIB.", errstring(2));
    // The numbers just past either end of the known range, 0 to 5.
    EXPECT_STREQ("Unknown Error", errstring(6));
    EXPECT_STREQ("Unknown Error", errstring(-1));
}

TEST(SnmpPrint, NamesAndVariables) {
    EXPECT_EQ(".iso.org.dod.internet.mgmt.mib.system.sysDescr.0", nameOf({1, 3, 6, 1, 2, 1, 1, 1, 0}));
    EXPECT_EQ(".iso.org.dod.internet.private.enterprises.CMU.CMU_mib.sysId", nameOf({1, 3, 6, 1, 4, 1, 3, 1, 1}));
    // Past the tree the numbers stand for themselves.
    EXPECT_EQ(".iso.org.dod.internet.private.enterprises.99.7", nameOf({1, 3, 6, 1, 4, 1, 99, 7}));
    // The top has only the children 0, 1 and 2, so with 3 in front not even the first number gets
    // a name.
    EXPECT_EQ(".3.1", nameOf({3, 1}));

    struct Case {
        const char* what;
        MibVariable var;
        std::string text;
    };
    std::vector<Case> cases;
    MibVariable descr = variable({1, 3, 6, 1, 2, 1, 1, 1, 0}, QZASN_OCTET_STR);
    memcpy(descr.value.bytes, "router", 6);
    // The bytes carry no terminator; the length alone says where the text ends.
    descr.valueLength = 6;
    cases.push_back({"a text", descr, "Name: system.sysDescr.0\nOCTET STRING- (ascii):\trouter\n"});
    MibVariable binary = variable({1, 3, 6, 1, 2, 1, 2, 2, 1, 6, 1}, QZASN_OCTET_STR);
    // Byte 3 becomes 0x01 and the others run up from 'a'. With 18 bytes, two spill over into a
    // second row.
    for (int i = 0; i < 18; ++i) binary.value.bytes[i] = static_cast<unsigned char>(i == 3 ? 1 : 'a' + i);
    binary.valueLength = 18;
    cases.push_back({"one byte that does not print gives hex, 16 to a line", binary,
                     "Name: interfaces.ifTable.ifEntry.ifPhysAddress.1\nOCTET STRING-   (hex):\t"
                     "61 62 63 01 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 \n71 72 \n"});
    MibVariable type = variable({1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1}, QZASN_INTEGER);
    type.value.integer = 6;
    cases.push_back({"an enumeration", type, "Name: interfaces.ifTable.ifEntry.ifType.1\nINTEGER: ethernet-csmacd(6)\n"});
    // The case above holds its own copy, so the variable can be changed and used again.
    type.value.integer = 99;
    cases.push_back({"a value the enumeration lacks", type, "Name: interfaces.ifTable.ifEntry.ifType.1\nINTEGER: 99\n"});
    // No value is set, because the type check turns the variable away before any value is read.
    MibVariable wrong = variable({1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1}, QZASN_OCTET_STR);
    cases.push_back({"the object's printer on another type", wrong,
                     "Name: interfaces.ifTable.ifEntry.ifType.1\nUnexpected Type (4)\n"});
    MibVariable up = variable({1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_TIMETICKS);
    up.value.unsignedValue = 8640000;
    cases.push_back({"time ticks", up, "Name: system.sysUpTime.0\nTimeticks: (8640000) 1 day, 0:00:00\n"});
    // The last four numbers are the row's index, here the address itself. They lie past the
    // ipAdEntAddr node and so print as numbers, while the node's printer still applies.
    MibVariable addr = variable({1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1}, QZASN_IPADDRESS);
    memcpy(addr.value.bytes, "\x0a\x00\x00\x01", 4);
    addr.valueLength = 4;
    cases.push_back({"an address", addr, "Name: ip.ipAddrTable.ipAddrEntry.ipAdEntAddr.10.0.0.1\nIpAddress:\t10.0.0.1\n"});
    MibVariable counter = variable({1, 3, 6, 1, 4, 1, 99, 1}, QZASN_COUNTER);
    // Above 2147483647, so a printer that read the signed member would show a negative number.
    counter.value.unsignedValue = 4000000000u;
    cases.push_back({"a private name keeps its whole form", counter,
                     "Name: .iso.org.dod.internet.private.enterprises.99.1\nCounter: 4000000000\n"});
    MibVariable oid = variable({1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID);
    const uint32_t value[] = {1, 3, 6, 1, 4, 1, 3, 1, 1};
    memcpy(oid.value.bytes, value, sizeof value);
    // The length is in bytes: 9 numbers of 4 bytes make 36.
    oid.valueLength = sizeof value;
    cases.push_back({"an identifier", oid,
                     "Name: system.sysObjectID.0\nOBJECT IDENTIFIER:\t.iso.org.dod.internet.private.enterprises.CMU."
                     "CMU_mib.sysId\n"});
    // printerFor has no entry for this type and the tree names nothing below 99, so the last
    // branch of print_variable is reached.
    MibVariable opaque = variable({1, 3, 6, 1, 4, 1, 99, 2}, QZASN_OPAQUE);
    cases.push_back({"a type without a printer", opaque,
                     "Name: .iso.org.dod.internet.private.enterprises.99.2\nCan't print contents of ASN type 0x44\n"});
    for (const Case& c : cases) {
        // Names the failing case in the test's output, since all of them share one expectation.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, printed([&](FILE* f) { print_variable(f, &c.var); }));
    }
}

TEST(SnmpPrint, ReadsTextualIdentifiers) {
    // "system.sysDescr.0" needs nine numbers, six for the prefix and three of its own, so a room
    // of 9 is just enough and 8 is one short. The two large numbers stand on either side of the
    // 32-bit limit.
    struct Case {
        const char* text;
        int room;
        std::vector<uint32_t> oid;  // empty: refused
    } cases[] = {
        {"system.sysDescr.0", 32, {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {"SYSTEM.SysDescr.0", 32, {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {".iso.org.dod.internet.private.enterprises.CMU", 32, {1, 3, 6, 1, 4, 1, 3}},
        {".1.3.6.1.4.1.99.5", 32, {1, 3, 6, 1, 4, 1, 99, 5}},
        {"ip.4294967295", 32, {1, 3, 6, 1, 2, 1, 4, 4294967295u}},
        {"system.noSuchName", 32, {}},
        {"system.-1", 32, {}},
        {"ip.4294967296", 32, {}},
        {"system.sysDescr.0", 8, {}},
        {"system.sysDescr.0", 9, {1, 3, 6, 1, 2, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
        // Exactly as long as the room passed in, so a correct reader never goes beyond the
        // vector's end.
        std::vector<uint32_t> out(static_cast<size_t>(c.room));
        int count = c.room;
        // Captured on each pass and also ended on each pass, since gtest allows only one capture
        // of a stream at a time.
        testing::internal::CaptureStderr();
        int ok = read_objid(c.text, out.data(), &count);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.oid.empty() ? 0 : 1);
        if (ok) {
            EXPECT_EQ(c.oid, std::vector<uint32_t>(out.begin(), out.begin() + count));
        }
        // Only the case that runs out of room has its message checked; the text of standard error
        // is not compared for the others.
        if (c.room == 8) {
            EXPECT_EQ("object identifier too long\n", err);
        }
    }
}

// Every object of the tree's standard MIB is named as Debian's
// snmptranslate names it from the standard MIB module, which says "mib-2"
// where the tree says "mib".
TEST(SnmpPrint, TheTreeAgreesWithSnmptranslate) {
    ASSERT_EQ(0, access("/usr/bin/snmptranslate", X_OK)) << "snmptranslate missing: run tools/setup-deps.sh";
    std::vector<std::string> numeric, ours;
    // A std::function, because the lambda has to call itself by name. oid is passed by value, so
    // each child extends its parent's path without disturbing its siblings.
    std::function<void(const MibTreeNode*, std::vector<uint32_t>)> walk = [&](const MibTreeNode* n,
                                                                              std::vector<uint32_t> oid) {
        oid.push_back(n->subid);
        std::string dotted;
        for (uint32_t s : oid) dotted += "." + std::to_string(s);
        numeric.push_back(dotted);
        std::string name = nameOf(oid);
        // The first ".mib" is the component after mgmt, so only that one is renamed.
        name.replace(name.find(".mib"), 4, ".mib-2");
        ours.push_back(name);
        for (const MibTreeNode* const* c = n->children; c && *c; ++c) walk(*c, oid);
    };
    // walk adds the node's own number, so the prefix stops at the mib node, which is itself not
    // compared.
    for (const MibTreeNode* const* g = rfc1066_mib->children; *g; ++g) walk(*g, {1, 3, 6, 1, 2, 1});
    // Keeps the comparison from passing on a nearly empty tree; the eight groups hold 134 nodes as
    // they stand.
    ASSERT_GT(numeric.size(), 130u);
    std::vector<std::string> argv = {"/usr/bin/snmptranslate", "-M", QZ_SOURCE_DIR "/snmplib/libmib/modules",
                                     "-m", "RFC1213-MIB", "-Of"};
    // All identifiers go into a single run, so the answers must come back in argument order to
    // match ours one by one.
    argv.insert(argv.end(), numeric.begin(), numeric.end());
    qztest::RunResult r = qztest::runProgram(argv);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> theirs;
    // Splits the output into lines and leaves out empty ones. A last line without a line feed is
    // still taken, as substr then runs to the end.
    for (size_t at = 0; at < r.out.size();) {
        size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        if (!line.empty()) theirs.push_back(line);
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    EXPECT_EQ(ours, theirs);
}

TEST(SnmpPrint, MessageDumps) {
    // A response, as the library decodes one (it makes none of its own).
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    pdu->command = 162;
    pdu->community = static_cast<uint8_t*>(malloc(6));
    // Six characters without a terminator, so the printer has to go by community_length.
    memcpy(pdu->community, "public", 6);
    pdu->community_length = 6;
    pdu->request_id = 7;
    pdu->error_status = 2;
    // Counted from 1, so this points at the second variable, b. The system group has no child 9,
    // hence "system.9.0" in the text, with the full prefix because sprint_objid does not shorten
    // names.
    pdu->error_index = 2;
    const ObjectID a[] = {1, 3, 6, 1, 2, 1, 1, 1, 0}, b[] = {1, 3, 6, 1, 2, 1, 1, 9, 0};
    QZsnmpAddNullVarBind(pdu, a, 9);
    QZsnmpAddNullVarBind(pdu, b, 9);
    EXPECT_EQ("Message type Get Response seen with community name public (6 characters)\n"
              "reqid 7, errstat 2, errindex 2\n2 variable(s) found in message out of 32 maximum allowed\n\n"
              "Error in packet.\nReason: There is no such variable name in this MIB.\n"
              "This variable does not exist: .iso.org.dod.internet.mgmt.mib.system.9.0\n",
              printed([&](FILE* f) { print_message(f, pdu, 32); }));
    QZsnmpFreePdu(pdu);

    // A trap takes the other header, with enterprise, agent and uptime in place of the request's
    // numbers. Its error_status is not looked at, so its variables are printed.
    QZsnmpPdu* trap = QZsnmpCreatePdu(164);
    const ObjectID enterprise[] = {1, 3, 6, 1, 4, 1, 3};
    trap->enterprise = static_cast<ObjectID*>(malloc(sizeof enterprise));
    memcpy(trap->enterprise, enterprise, sizeof enterprise);
    trap->enterprise_length = 7;
    // Copied as bytes, so the address is in network order whatever the machine's own order is.
    memcpy(&trap->agent_addr, "\x0a\x01\x02\x03", 4);
    trap->generic_type = 6;
    trap->specific_type = 5;
    trap->time = 360000;
    int32_t six = 6;
    // The value is passed by pointer, so six has to outlive the call that adds it.
    QZsnmpVal v;
    v.integer = &six;
    const ObjectID type[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 2};
    QZsnmpAddTypedVarBind(trap, type, 11, QZASN_INTEGER, &v, 1);
    // No community was set, which leaves two spaces before the count of 0. The blank line at the
    // end is the one print_message writes after each variable.
    EXPECT_EQ("Message type Trap seen with community name  (0 characters)\n"
              "enterpise: .iso.org.dod.internet.private.enterprises.CMU\n"
              "agent: 10.1.2.3 - Generic trap type 6 (Specific type 5)\nuptime: (360000 TimeTicks) 1:00:00\n"
              "1 variable(s) found in message out of 32 maximum allowed\n\n"
              "Name: interfaces.ifTable.ifEntry.ifType.2\nINTEGER: ethernet-csmacd(6)\n\n",
              printed([&](FILE* f) { print_message(f, trap, 32); }));
    QZsnmpFreePdu(trap);
}

}  // namespace
