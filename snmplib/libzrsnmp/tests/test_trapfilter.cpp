// The filter texts of filtered trap sessions: the forms read, the texts
// refused, and which traps a filter selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zrsnmp_trapfilter.h"

namespace {

QZsnmpPdu pdu(int command, int generic, uint32_t specific) {
    QZsnmpPdu p{};
    p.command = command;
    p.generic_type = generic;
    p.specific_type = static_cast<int32_t>(specific);
    return p;
}

QZsnmpPdu fromEnterprise(std::vector<ObjectID>& oid) {
    QZsnmpPdu p = pdu(QZSNMP_TRAP, 6, 1);
    p.enterprise = oid.data();
    p.enterprise_length = static_cast<uint32_t>(oid.size());
    return p;
}

struct Selection {
    const char* filter;
    std::vector<QZsnmpPdu> taken, passed;
};

TEST(TrapFilter, SelectsTheTrapsItsTextNames) {
    const char* topo = "(PRESENT=SNMP_TRAP) && (SNMP_TRAP=6) && ((SNMP_SPECIFIC=1879048192) || (SNMP_SPECIFIC=1879048228))";
    std::vector<Selection> cases = {
        {topo,
         {pdu(QZSNMP_TRAP, 6, 0x70000000u), pdu(QZSNMP_TRAP, 6, 0x70000024u)},
         {pdu(QZSNMP_TRAP, 6, 0x70000001u), pdu(QZSNMP_TRAP, 2, 0x70000000u), pdu(QZSNMP_GET_RSP, 6, 0x70000000u)}},
        {"PRESENT=SNMP_TRAP", {pdu(QZSNMP_TRAP, 0, 0)}, {pdu(QZSNMP_GET_RSP, 0, 0)}},
        // && binds tighter than ||.
        {"SNMP_TRAP=2 || SNMP_TRAP=6 && SNMP_SPECIFIC=5",
         {pdu(QZSNMP_TRAP, 2, 9), pdu(QZSNMP_TRAP, 6, 5)},
         {pdu(QZSNMP_TRAP, 6, 9)}},
        {"(SNMP_TRAP=2 || SNMP_TRAP=6) && SNMP_SPECIFIC=5", {pdu(QZSNMP_TRAP, 2, 5)}, {pdu(QZSNMP_TRAP, 2, 9)}},
        {"SNMP_SPECIFIC=0x70000000", {pdu(QZSNMP_TRAP, 6, 0x70000000u)}, {pdu(QZSNMP_TRAP, 6, 0)}},
        {"SNMP_SPECIFIC=4294967295", {pdu(QZSNMP_TRAP, 6, 0xFFFFFFFFu)}, {pdu(QZSNMP_TRAP, 6, 0x7FFFFFFFu)}},
    };
    // An enterprise prefix, with blanks around "=" as the daemons' texts
    // write them.
    std::vector<ObjectID> jni = {1, 3, 6, 1, 4, 1, 2, 6, 7}, jniOther = {1, 3, 6, 1, 4, 1, 2, 60},
                          shorter = {1, 3, 6, 1, 4, 1}, none;
    cases.push_back({"CLASS = .1.3.6.1.4.1.2.6 && SNMP_TRAP = 6", {fromEnterprise(jni)},
                     {fromEnterprise(jniOther), fromEnterprise(shorter), fromEnterprise(none)}});
    cases.push_back({"CLASS=1.3.6.1.4.1.2.60 || SNMP_SPECIFIC=9", {fromEnterprise(jniOther)}, {fromEnterprise(jni)}});
    cases.push_back({"SNMP_TRAP = 6 && SNMP_SPECIFIC = 58785794", {pdu(QZSNMP_TRAP, 6, 58785794)}, {pdu(QZSNMP_TRAP, 6, 1)}});
    for (const Selection& c : cases) {
        const char* why = nullptr;
        zrSnmpTrapFilter* f = zrSnmpTrapFilterParse(c.filter, &why);
        ASSERT_NE(nullptr, f) << c.filter << ": " << why;
        for (const QZsnmpPdu& p : c.taken)
            EXPECT_TRUE(zrSnmpTrapFilterAccepts(f, &p)) << c.filter << " generic " << p.generic_type << " specific " << p.specific_type;
        for (const QZsnmpPdu& p : c.passed)
            EXPECT_FALSE(zrSnmpTrapFilterAccepts(f, &p)) << c.filter << " generic " << p.generic_type << " specific " << p.specific_type;
        zrSnmpTrapFilterFree(f);
    }
}

TEST(TrapFilter, AnyOtherTextIsRefusedWithItsReason) {
    std::string deep(100, '(');
    deep += "SNMP_TRAP=6" + std::string(100, ')');
    const char* refused[] = {"", "   ", "SNMP_TRAP", "SNMP_TRAP=", "SNMP_TRAP=x", "SNMP_TRAP=6 &&", "SNMP_TRAP=6 ||",
                             "(SNMP_TRAP=6", "SNMP_TRAP=6)", "SNMP_TRAP=6 & SNMP_SPECIFIC=1", "PRESENT=SNMP_SPECIFIC",
                             "SNMP_ENTERPRISE=1.3.6", "snmp_trap=6", "SNMP_TRAP=6 SNMP_SPECIFIC=1",
                             "SNMP_SPECIFIC=4294967296", "SNMP_TRAP=-1", "CLASS=", "CLASS=1..3", "CLASS=1.3.",
                             "CLASS=1.4294967296", "CLASS 1.3", deep.c_str()};
    for (const char* text : refused) {
        const char* why = nullptr;
        EXPECT_EQ(nullptr, zrSnmpTrapFilterParse(text, &why)) << "'" << text << "'";
        EXPECT_NE(nullptr, why) << "'" << text << "'";
    }
    const char* why = nullptr;
    EXPECT_EQ(nullptr, zrSnmpTrapFilterParse(nullptr, &why));
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, zrSnmpTrapOpenFilter(nullptr, nullptr, "SNMP_TRAP=6 ||"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("zrSnmpTrapOpenFilter: filter refused")) << err;
}

}  // namespace
