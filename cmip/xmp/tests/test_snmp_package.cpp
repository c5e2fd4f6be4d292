// The SNMP package module loaded as a station ships it: the install step
// names it in xmpcfg.dat, the registry loads it from /usr/QZ/lib, its
// tables hold what applications may put, and its methods pack requests,
// results and traps that the SNMP PDU codec writes and read them back.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "snmppkg_fixture.h"
#include "xmp_ber.h"

using namespace snmppkgtest;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;

namespace {

// How often a line naming the module stands in the configuration.
int moduleLines(const std::string& text) {
    // Each search restarts one character past the last hit and ends when find returns npos. Text
    // that does not hold the name gives 0.
    int n = 0;
    for (size_t at = text.find("xmpsnmppkg"); at != std::string::npos; at = text.find("xmpsnmppkg", at + 1)) n++;
    return n;
}

TEST_F(SnmpPackage, TheShippedConfigurationLoadsTheModuleIntoEveryWorkspace) {
    std::string cfg = qztest::readFile(kConfig);
    // The newlines on both sides make this a match of one whole line, so a commented line or one
    // with more options after PRELOAD would not satisfy it.
    EXPECT_NE(cfg.find("\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"), std::string::npos) << cfg;
    // The file read above already names the module, so this run must find that line and add
    // nothing.
    ASSERT_EQ(runInstallStep(), 0);
    EXPECT_EQ(moduleLines(qztest::readFile(kConfig)), 1) << "a second install names the module once";

    // The names stand in the order of the class numbers from kApplicationSyntax to kVarBind,
    // because the loop picks them by s - kApplicationSyntax. A class added inside that range needs
    // its name at the same place here. The sixth, SNMP-RESPONSE, breaks the pattern of the others
    // and is compared as it stands.
    const char* names[] = {"MP_C_APPLICATION_SYNTAX", "MP_C_OBJECT_SYNTAX",   "MP_C_SIMPLE_SYNTAX",
                           "MP_C_SNMP_GET_ARGUMENT",  "MP_C_SNMP_GET_RESULT", "SNMP-RESPONSE",
                           "MP_C_SNMP_SERVICE_ERROR", "MP_C_SNMP_SET_ARGUMENT", "MP_C_SNMP_SET_RESULT",
                           "MP_C_SNMP_TRAP_ARGUMENT", "MP_C_VAR_BIND"};
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    for (OM_uint32 s = kApplicationSyntax; s <= kVarBind; s++) {
        OM_object_identifier id = snmpClass(s);
        const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws, &id);
        ASSERT_NE(ce, nullptr) << s;
        EXPECT_STREQ(ce->pname, names[s - kApplicationSyntax]);
    }
    OM_object_identifier pkg{0, nullptr};
    // The conversion allocates pkg.elements, and at_free gives it back once the lookup is done.
    ASSERT_EQ(at_str_to_oid("1.2.826.0.1050.1.3", &pkg), OM_SUCCESS);
    const IMP_OIDHASH* h = _mp_locate_oid(pws, &pkg);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->pwp->ppt->status, 0xC0000100u);
    EXPECT_EQ(std::string(h->pwp->pdll), "xmpsnmppkg");
    at_free(pkg.elements);
}

TEST(SnmpPackageInstall, AnOperatorsFileGainsTheModuleLineAndKeepsItsOwn) {
    // A plain TEST has no fixture to prepare the module, so this is done here once, ahead of all
    // the cases.
    installModule();
    struct Case {
        const char* what;
        const char* file;
        const char* want;
    } cases[] = {
        {"settings only", "[CONFIG]\nMAX_OBJECTS: 9\n",
         "[CONFIG]\nMAX_OBJECTS: 9\n[PACKAGE]\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"},
        {"an empty package section", "[CONFIG]\n[PACKAGE]\n",
         "[CONFIG]\n[PACKAGE]\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"},
        {"the module named already", "[PACKAGE]\n1.2.826.0.1050.1.3 xmpsnmppkg DLL\n",
         "[PACKAGE]\n1.2.826.0.1050.1.3 xmpsnmppkg DLL\n"},
        {"named in a comment only", "[PACKAGE]\n; 1.2.826.0.1050.1.3 xmpsnmppkg DLL\n",
         "[PACKAGE]\n; 1.2.826.0.1050.1.3 xmpsnmppkg DLL\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"},
    };
    // Each case overwrites the whole file, so no case depends on the one before, and the whole
    // file is compared, so a lost or moved operator line fails too. A file without a [PACKAGE]
    // section gains the header and the line. A line already there keeps its options, even without
    // PRELOAD, while one behind a semicolon does not count as naming the module.
    for (const Case& c : cases) {
        qztest::writeFile(kConfig, c.file, 0644);
        ASSERT_EQ(runInstallStep(), 0) << c.what;
        EXPECT_EQ(qztest::readFile(kConfig), c.want) << c.what;
    }
}

TEST_F(SnmpPackage, TablesBoundWhatApplicationsPut) {
    struct Case {
        const char* what;
        OM_uint32 cls;
        std::function<std::vector<OM_descriptor>()> values;
        OM_return_code want;
    };
    // All n values are the same identifier, 1.3.6 in two octets, so the number of values is the
    // only thing that differs between the 64 that fit and the 65 that do not.
    auto ids = [](int n) {
        std::vector<OM_descriptor> v;
        for (int i = 0; i < n; i++) v.push_back(xomtest::strDesc(MP_VAR_ID_LIST, "\x2B\x06", OM_S_OBJECT_IDENTIFIER_STRING));
        return v;
    };
    const Case cases[] = {
        {"64 identifiers", kGetArgument, [&] { return ids(64); }, OM_SUCCESS},
        {"65 identifiers", kGetArgument, [&] { return ids(65); }, OM_TOO_MANY_VALUES},
        {"generic trap 0", kTrapArgument, [] { return std::vector<OM_descriptor>{intDesc(MP_GENERIC_TRAP, 0, OM_S_ENUMERATION)}; }, OM_WRONG_VALUE_NUMBER},
        {"generic trap 1", kTrapArgument, [] { return std::vector<OM_descriptor>{intDesc(MP_GENERIC_TRAP, 1, OM_S_ENUMERATION)}; }, OM_SUCCESS},
        {"generic trap 7", kTrapArgument, [] { return std::vector<OM_descriptor>{intDesc(MP_GENERIC_TRAP, 7, OM_S_ENUMERATION)}; }, OM_SUCCESS},
        {"generic trap 8", kTrapArgument, [] { return std::vector<OM_descriptor>{intDesc(MP_GENERIC_TRAP, 8, OM_S_ENUMERATION)}; }, OM_WRONG_VALUE_NUMBER},
        // The 32 bits of a counter, gauge or ticks value from 2^31 on read as negative.
        {"counter 2^32-1", kApplicationSyntax, [] { return std::vector<OM_descriptor>{intDesc(MP_COUNTER, -1)}; }, OM_SUCCESS},
        {"gauge 2^31", kApplicationSyntax, [] { return std::vector<OM_descriptor>{intDesc(MP_GUAGE, INT_MIN)}; }, OM_SUCCESS},
        {"ticks 2^31+1", kApplicationSyntax, [] { return std::vector<OM_descriptor>{intDesc(MP_TICKS, INT_MIN + 1)}; }, OM_SUCCESS},
        {"problem 3005", kServiceError, [] { return std::vector<OM_descriptor>{intDesc(MP_PROBLEM, 3005, OM_S_ENUMERATION)}; }, OM_SUCCESS},
        {"problem 3006", kServiceError, [] { return std::vector<OM_descriptor>{intDesc(MP_PROBLEM, 3006, OM_S_ENUMERATION)}; }, OM_WRONG_VALUE_NUMBER},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps a value stored by one from affecting the next.
        OM_private_object o = create(c.cls);
        std::vector<OM_descriptor> d = c.values();
        // The makers return only the values. om_put reads up to the end descriptor, so it has to
        // be added before the array is passed.
        d.push_back(xomtest::endDesc());
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), c.want) << c.what;
        om_delete(o);
    }
}

TEST_F(SnmpPackage, ClassesWithoutTheEncodeRightAreNotEncoded) {
    // 0x51 is 81, or 2*40+1, so the two octets spell 2.1.1, the identifier of the Basic Encoding
    // Rules.
    const OM_object_identifier ber{2, const_cast<char*>("\x51\x01")};
    for (OM_uint32 s : {kSimpleSyntax, kResponse, kServiceError, kVarBind}) {
        OM_private_object o = create(s);
        // Starting from null lets the check below show that a declined call hands out no object.
        OM_private_object e = nullptr;
        EXPECT_EQ(om_encode(o, ber, &e), OM_FUNCTION_DECLINED) << s;
        EXPECT_EQ(e, nullptr);
        om_delete(o);
    }
}

}  // namespace
