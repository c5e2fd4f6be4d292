// The CMIS package module loaded as a station ships it, beside the SNMP
// one: its 55 classes found by identifier (never by position), its limits,
// error classes and hidden attributes, the verify routines of the error
// statuses and the validation of service errors, attribute errors and
// modifications.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "cmispkg_fixture.h"
#include "xmpu_child.h"

using namespace cmispkgtest;
using xomtest::intDesc;
using xomtest::objDesc;

namespace {

TEST_F(CmisPackage, BothModulesLoadFromTheShippedConfigurationAndClassesAreFoundByIdentifier) {
    std::string cfg = qztest::readFile(snmppkgtest::kConfig);
    EXPECT_NE(cfg.find("\n1.2.826.0.1050.1.2 xmpcmispkg DLL PRELOAD\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("\n1.2.826.0.1050.1.3 xmpsnmppkg DLL PRELOAD\n"), std::string::npos) << cfg;
    struct Case {
        OM_uint32 sub;
        const char* name;
        bool errorClass;
    } cases[] = {
        {2001, "MP_C_ACTION_ERROR", true},           {2002, "MP_C_ACTION_ERROR_INFO", false},
        {2022, "MP_C_CMIS_GET_ARGUMENT", false},     {2023, "MP_C_CMIS_GET_LIST_ERROR", true},
        {2026, "MP_C_CMIS_SERVICE_ERROR", true},     {2028, "MP_C_CMIS_SET_LIST_ERROR", true},
        {2032, "MP_C_DELETE_ERROR", true},           {2047, "MP_C_OBJECT_CLASS", false},
        {2048, "MP_C_OBJECT_INSTANCE", false},       {2049, "MP_C_PROCESSING_FAILURE", true},
        {2051, "MP_C_SET_INFO_STATUS", false},       {2052, "MP_C_SPECIFIC_ERROR_INFO", false},
        {2053, "MP_C_SUBSTRING", false},             {2054, "MP_C_SUBSTRINGS", false},
        {2055, "MP_C_SETOF_CMIS_FILTER", false},
    };
    for (const Case& c : cases) {
        OM_object_identifier id = cmisClass(c.sub);
        const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws(), &id);
        ASSERT_NE(ce, nullptr) << c.sub;
        EXPECT_STREQ(ce->pname, c.name);
        EXPECT_EQ((ce->pdata->public_mask & IMP_OM_ERROR_CLASS) != 0, c.errorClass) << c.name;
    }
    int concrete = 0;
    for (OM_uint32 s = 2001; s <= 2055; s++) {
        OM_object_identifier id = cmisClass(s);
        const IMP_PACKAGE_CLASS_ENTRY* ce = _mp_class_locate(pws(), &id);
        if (ce && ce->pdata) concrete++;
        // The identifier with its trailing zero octet names no class.
        OM_object_identifier eleven{11, id.elements};
        EXPECT_EQ(_mp_class_locate(pws(), &eleven), nullptr) << s;
    }
    EXPECT_EQ(concrete, 55);
    OM_object_identifier snmpResponse = snmppkgtest::snmpClass(3006);
    EXPECT_NE(_mp_class_locate(pws(), &snmpResponse), nullptr) << "the SNMP module loads beside it";
}

TEST_F(CmisPackage, LimitsRefuseWhatTheProtocolHasNoValueFor) {
    struct Case {
        OM_uint32 cls;
        OM_type type;
        OM_sint32 value;
        OM_return_code want;
    } cases[] = {
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 0, OM_SUCCESS},
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 1, OM_SUCCESS},
        {XMP_CMIS_CMIS_GET_ARGUMENT, MP_SYNCHRONIZATION, 2, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, 3, OM_SUCCESS},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, 4, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_MODIFICATION, MP_MODIFY_OPERATOR, -1, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_SCOPE, MP_NAMED_NUMBERS, 2, OM_SUCCESS},
        {XMP_CMIS_SCOPE, MP_NAMED_NUMBERS, 3, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 2, OM_SUCCESS},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 1, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_DELETE_ERROR, MP_DELETE_ERROR_INFO, 3, OM_WRONG_VALUE_NUMBER},
        // The error statuses each class's verify routine lets in.
        {XMP_CMIS_ATTRIBUTE_ID_ERROR, MP_ERROR_STATUS, 5, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ID_ERROR, MP_ERROR_STATUS, 6, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 6, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 25, OM_SUCCESS},
        {XMP_CMIS_ATTRIBUTE_ERROR, MP_ERROR_STATUS, 9, OM_WRONG_VALUE_NUMBER},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 9, OM_SUCCESS},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 15, OM_SUCCESS},
        {XMP_CMIS_ACTION_ERROR_INFO, MP_ERROR_STATUS, 5, OM_WRONG_VALUE_NUMBER},
    };
    for (const Case& c : cases) {
        OM_private_object o = create(c.cls);
        EXPECT_EQ(tryPut(o, {intDesc(c.type, c.value, OM_S_ENUMERATION)}), c.want) << c.cls << " " << c.type << "=" << c.value;
        om_delete(o);
    }
    // The one alternative that holds several values: up to eight substrings.
    OM_private_object item = create(XMP_CMIS_FILTER_ITEM);
    OM_private_object substrings = create(XMP_CMIS_SUBSTRINGS);
    std::vector<OM_descriptor> eight(8, objDesc(MP_SUBSTRINGS, substrings));
    eight.push_back(xomtest::endDesc());
    EXPECT_EQ(om_put(item, OM_REPLACE_ALL, eight.data(), nullptr, 0, 0), OM_SUCCESS);
    OM_descriptor one[] = {objDesc(MP_SUBSTRINGS, substrings), xomtest::endDesc()};
    EXPECT_EQ(om_put(item, OM_INSERT_AT_END, one, nullptr, 0, 0), OM_TOO_MANY_VALUES);
    om_delete(substrings);
    om_delete(item);
}

TEST_F(CmisPackage, AServiceErrorIsStampedAndKeepsItsHiddenAttributesHidden) {
    OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    ASSERT_EQ(_mp_hidden_type_query(rec(e), IMP_ERR_TIME, &index, &present, &slot), OM_SUCCESS);
    EXPECT_TRUE(present);
    EXPECT_GT(*static_cast<time_t*>(slot), 0);
    EXPECT_EQ(tryPut(e, {intDesc(IMP_ERR_SET_ID, 3)}), OM_NO_SUCH_TYPE);
    OM_type hiddenOnes[] = {IMP_ERR_SET_ID, IMP_ERR_MSG_ID, IMP_ERR_TIME, OM_NO_MORE_TYPES};
    OM_public_object pub = nullptr;
    OM_value_position n = 99;
    EXPECT_EQ(om_get(e, OM_EXCLUDE_ALL_BUT_THESE_TYPES, hiddenOnes, OM_FALSE, 0, 0, &pub, &n), OM_SUCCESS);
    EXPECT_EQ(n, 0u);
    if (pub) om_delete(pub);
    om_delete(e);
}

// The answer of a class's validation method on an object.
OM_boolean validate(OM_private_object o) {
    IMP_OBJECT* r = _mp_handle_obj(o);
    return r->pri.pce->pdata->validation_method(r);
}

TEST_F(CmisPackage, ServiceErrorParametersMustSuitTheirProblem) {
    struct Case {
        OM_sint32 problem;
        std::function<OM_descriptor(CmisPackage*)> parameter;  // null: none
        OM_boolean want;
    };
    auto object = [](OM_uint32 s) {
        return [s](CmisPackage* t) { return objDesc(MP_PARAMETER, t->create(s)); };
    };
    auto number = [](OM_syntax syntax) {
        return [syntax](CmisPackage*) { return intDesc(MP_PARAMETER, 1, syntax); };
    };
    const Case cases[] = {
        {0, object(XMP_CMIS_OBJECT_CLASS), OM_TRUE},
        {0, object(XMP_CMIS_OBJECT_INSTANCE), OM_FALSE},
        {0, nullptr, OM_FALSE},
        {1, object(XMP_CMIS_OBJECT_INSTANCE), OM_TRUE},
        {2, nullptr, OM_TRUE},
        {2, number(OM_S_INTEGER), OM_FALSE},
        {3, number(OM_S_ENUMERATION), OM_TRUE},
        {3, number(OM_S_INTEGER), OM_FALSE},
        {10, nullptr, OM_TRUE},
        {10, object(XMP_CMIS_PROCESSING_FAILURE), OM_TRUE},
        {10, object(XMP_CMIS_SCOPE), OM_FALSE},
        {20, nullptr, OM_TRUE},
        {20, object(XMP_CMIS_COMPLEXITY_LIMITATION), OM_TRUE},
        {21, object(XMP_CMIS_SCOPE), OM_FALSE},
        {21, nullptr, OM_TRUE},
        {22, number(OM_S_INTEGER), OM_TRUE},
        {23, number(OM_S_INTEGER), OM_FALSE},
        {23, nullptr, OM_TRUE},
        {24, nullptr, OM_FALSE},
        {-1, nullptr, OM_FALSE},
    };
    for (const Case& c : cases) {
        OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
        ASSERT_EQ(tryPut(e, {intDesc(MP_PROBLEM, c.problem, OM_S_ENUMERATION)}), OM_SUCCESS) << c.problem;
        OM_private_object sub = nullptr;
        if (c.parameter) {
            OM_descriptor d = c.parameter(this);
            if ((d.syntax & OM_S_SYNTAX) == OM_S_OBJECT) sub = d.value.object.object;
            ASSERT_EQ(tryPut(e, {d}), OM_SUCCESS) << c.problem;
        }
        EXPECT_EQ(validate(e), c.want) << "problem " << c.problem << (c.parameter ? " with a parameter" : "");
        if (sub) om_delete(sub);
        om_delete(e);
    }
    // Once marked validated, an object is not looked at again.
    OM_private_object e = create(XMP_CMIS_CMIS_SERVICE_ERROR);
    putAll(e, {intDesc(MP_PROBLEM, 0, OM_S_ENUMERATION)});
    EXPECT_EQ(validate(e), OM_FALSE);
    *_mp_ps_mask(rec(e)->pri.ps) |= IMP_VALIDATED_BIT;
    EXPECT_EQ(validate(e), OM_TRUE);
    om_delete(e);
}

TEST_F(CmisPackage, AttributeErrorsAndModificationsHoldTogether) {
    struct Case {
        const char* what;
        OM_uint32 cls;
        OM_sint32 status;    // -1: absent
        OM_sint32 op;        // -1: absent
        bool value;
        OM_boolean want;
    } cases[] = {
        {"noSuchAttribute with an operator", XMP_CMIS_ATTRIBUTE_ERROR, 5, 1, false, OM_FALSE},
        {"noSuchAttribute alone", XMP_CMIS_ATTRIBUTE_ERROR, 5, -1, true, OM_TRUE},
        {"invalidOperation, setToDefault, a value", XMP_CMIS_ATTRIBUTE_ERROR, 24, 3, true, OM_FALSE},
        {"invalidOperation, setToDefault", XMP_CMIS_ATTRIBUTE_ERROR, 24, 3, false, OM_TRUE},
        {"invalidOperator, replace, a value", XMP_CMIS_ATTRIBUTE_ERROR, 25, 0, true, OM_TRUE},
        {"a modification without operator or value", XMP_CMIS_MODIFICATION, -1, -1, false, OM_FALSE},
        {"a replace without value", XMP_CMIS_MODIFICATION, -1, 0, false, OM_FALSE},
        {"setToDefault without value", XMP_CMIS_MODIFICATION, -1, 3, false, OM_TRUE},
        {"add with a value", XMP_CMIS_MODIFICATION, -1, 1, true, OM_TRUE},
    };
    for (const Case& c : cases) {
        OM_private_object o = create(c.cls);
        if (c.status >= 0) putAll(o, {intDesc(MP_ERROR_STATUS, c.status, OM_S_ENUMERATION)});
        if (c.op >= 0) putAll(o, {intDesc(MP_MODIFY_OPERATOR, c.op, OM_S_ENUMERATION)});
        if (c.value) {
            // A value of the ANY written into its slot as the decoder leaves one.
            OM_uint32 index = 0, present = 0;
            void* slot = nullptr;
            ASSERT_EQ(_mp_type_query(rec(o), MP_ATTRIBUTE_VALUE, &index, &present, &slot), OM_SUCCESS);
            *static_cast<OM_descriptor*>(slot) = intDesc(MP_ATTRIBUTE_VALUE, 7);
            _mp_attr_set_present(rec(o), index, OM_TRUE);
        }
        EXPECT_EQ(validate(o), c.want) << c.what;
        om_delete(o);
    }
}

TEST_F(CmisPackage, ASubstringsStringIsANonEmptyString) {
    struct Case {
        const char* what;
        OM_descriptor value;
        OM_return_code want;
    } cases[] = {
        {"octets", xomtest::strDesc(MP_STRING, "eth"), OM_SUCCESS},
        {"printable text", xomtest::strDesc(MP_STRING, "eth", OM_S_PRINTABLE_STRING), OM_SUCCESS},
        {"no octets", xomtest::strDesc(MP_STRING, ""), OM_WRONG_VALUE_LENGTH},
        {"a number", intDesc(MP_STRING, 7), OM_WRONG_VALUE_SYNTAX},
        {"a null", OM_descriptor{MP_STRING, OM_S_NULL, {}}, OM_WRONG_VALUE_SYNTAX},
    };
    for (const Case& c : cases) {
        OM_private_object s = create(XMP_CMIS_SUBSTRING);
        EXPECT_EQ(tryPut(s, {c.value}), c.want) << c.what;
        om_delete(s);
    }
}

}  // namespace

namespace {

// The file offset of the dynamic symbol `name` in the ELF image, or 0.
size_t symbolOffset(const std::string& image, const char* name) {
    auto at = [&](size_t off, size_t n) { return off + n <= image.size() ? image.data() + off : nullptr; };
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(at(0, sizeof(Elf64_Ehdr)));
    if (!eh || memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return 0;
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(at(eh->e_shoff, sizeof(Elf64_Shdr) * eh->e_shnum));
    const auto* ph = reinterpret_cast<const Elf64_Phdr*>(at(eh->e_phoff, sizeof(Elf64_Phdr) * eh->e_phnum));
    if (!sh || !ph) return 0;
    for (int i = 0; i < eh->e_shnum; i++) {
        if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr& strtab = sh[sh[i].sh_link];
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(at(sh[i].sh_offset, sh[i].sh_size));
        if (!syms) return 0;
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); k++) {
            const char* n = at(strtab.sh_offset + syms[k].st_name, 1);
            if (!n || strcmp(n, name) != 0) continue;
            // The loaded address back to where its initial octets lie in the file.
            for (int p = 0; p < eh->e_phnum; p++)
                if (ph[p].p_type == PT_LOAD && syms[k].st_value >= ph[p].p_vaddr &&
                    syms[k].st_value + sizeof(IMP_PACKAGE_ENTRY) <= ph[p].p_vaddr + ph[p].p_filesz)
                    return ph[p].p_offset + (syms[k].st_value - ph[p].p_vaddr);
        }
    }
    return 0;
}

// The status a copy's package table says, from the built one's; none: as built.
using Patch = std::function<std::optional<OM_uint32>(OM_uint32)>;

// Both shipped modules installed and configured, the CMIS one as a copy
// patched so.
class PatchedModule : public ::testing::Test {
protected:
    void install(const Patch& patch) {
        snmppkgtest::installModule();
        if (HasFatalFailure()) return;
        std::string image = qztest::readFile(XMP_CMISPKG_FILE);
        ASSERT_FALSE(image.empty()) << "the module was not built: " << XMP_CMISPKG_FILE;
        size_t off = symbolOffset(image, "_cmis_pkg_table");
        ASSERT_NE(off, 0u) << "no _cmis_pkg_table in " << XMP_CMISPKG_FILE;
        off += offsetof(IMP_PACKAGE_ENTRY, status);
        OM_uint32 built = 0;
        memcpy(&built, image.data() + off, sizeof built);
        ASSERT_EQ(built & 0xFFFFu, IMP_PKG_VERSION) << "the built table's status is not where it was looked for";
        if (std::optional<OM_uint32> status = patch(built)) memcpy(&image[off], &*status, sizeof *status);
        qztest::writeFile("/usr/QZ/lib/xmpcmispkg.so", image, 0755);
        unlink(snmppkgtest::kConfig);
        ASSERT_EQ(snmppkgtest::runInstallStep(), 0);
    }
};

// What a process configured so has of both packages: a class of each, and
// mp_version of each package identifier.
std::string loaded() {
    return xmpu::reportFromChild([](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        OM_workspace ws = mp_initialize();
        if (!ws) {
            out << "no workspace";
            return;
        }
        OM_object_identifier cmis = cmisClass(XMP_CMIS_CMIS_GET_ARGUMENT);
        OM_object_identifier snmp = snmppkgtest::snmpClass(MP_SNMP_FIRST_CLASS);
        out << "cmis " << (at_get_om_class_desc(ws, &cmis) != nullptr) << " snmp "
            << (at_get_om_class_desc(ws, &snmp) != nullptr);
        OM_object_identifier c{0, nullptr}, s{0, nullptr};
        at_str_to_oid("1.2.826.0.1050.1.2", &c);
        at_str_to_oid("1.2.826.0.1050.1.3", &s);
        MP_feature list[] = {{c, OM_FALSE}, {s, OM_FALSE}, {{0, nullptr}, OM_FALSE}};
        out << " version " << (mp_version(ws, list) == MP_SUCCESS) << " " << list[0].activated << list[1].activated;
        at_free(c.elements);
        at_free(s.elements);
        mp_shutdown(ws);
    });
}

TEST_F(PatchedModule, ACopyOfTheCmisModuleWithAWrongStatusIsRefusedAndTheSnmpOneStillLoads) {
    struct Case {
        const char* what;
        Patch status;
        const char* want;
    } cases[] = {
        {"as built", [](OM_uint32) { return std::nullopt; }, "cmis 1 snmp 1 version 1 11"},
        {"another table version, the flags kept", [](OM_uint32 b) { return (b & 0xFFFF0000u) | 0x0101u; },
         "cmis 0 snmp 1 version 1 01"},
        {"no version at all", [](OM_uint32) { return 0u; }, "cmis 0 snmp 1 version 1 01"},
        {"the version in the upper half", [](OM_uint32) { return IMP_PKG_VERSION << 16; },
         "cmis 0 snmp 1 version 1 01"},
        // Only the low half is the version: the flag bits do not decide.
        {"other flags, the same version", [](OM_uint32 b) { return b ^ (IMP_PKG_CONTIGUOUS | IMP_PKG_MANAGEMENT); },
         "cmis 1 snmp 1 version 1 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install(c.status);
        if (HasFatalFailure()) return;
        EXPECT_EQ(loaded(), c.want);
    }
}

}  // namespace
