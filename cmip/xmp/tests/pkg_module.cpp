// A package module as the registry finds them: data only, one package table
// under the symbol PKG_SYMBOL with the version PKG_STATUS. Built by the
// tests in several forms (a good one, one of another version, one exporting
// the CMIS symbol) and installed in the test's /usr/QZ/lib.
#include "xmp_tables.h"

#ifndef PKG_STATUS
#define PKG_STATUS 0x100u
#endif
#ifndef PKG_SYMBOL
#define PKG_SYMBOL _snmp_pkg_table
#endif

namespace {

// 1.3.6.1.4.1.99999.1 and identifiers below it.
OM_uint8 kPkg[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0};
OM_uint8 kClass[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x01, 0};
OM_uint8 kAbstract[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x02, 0};
OM_uint8 kAttr[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x03, 0};
OM_uint8 kAction[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x04, 0};
OM_uint8 kEvent[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x05, 0};
OM_uint8 kParam[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x06, 0};
OM_uint8 kBare[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, 0x07, 0};
OM_uint8 kObject[] = {0x56, 0x06, 0x01, 0x02, 0x04, 0x03, 0};

#define OID(a) OM_object_identifier{sizeof(a) - 1, a}

const IMP_ATTRIBUTE kThingAttrs[] = {
    {101, OM_S_INTEGER, "TEST_COUNT", IMP_LIMITS{0, 0xFFFFFFFFu}, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr,
     nullptr, OM_FALSE, 0xFF, 0},
    {102, OM_S_OCTET_STRING | IMP_MULTIVALUE, "TEST_NAMES", IMP_LIMITS{0, 0xFFFFFFFFu}, 0xFFFFFFFFu, nullptr, nullptr,
     nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0},
};
const IMP_CONCRETE_DATA kThingData = {2,       kThingAttrs, 0x575,   nullptr, nullptr, nullptr,
                                      nullptr, nullptr,     nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY kThing = {OID(kClass), OID(kObject), "TEST_C_THING", &kThingData};
const IMP_PACKAGE_CLASS_ENTRY kIdea = {OID(kAbstract), OID(kObject), "TEST_C_IDEA", nullptr};
const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kThing, &kIdea};

const IMP_ATTRIBUTE kValueDesc = {0, OM_S_OBJECT, "TEST_VALUE", IMP_PADDED_OID{0, OID(kClass)}, 0xFFFFFFFFu,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0};
const IMP_ATTRIBUTE kInfoDesc = {0, OM_S_INTEGER, "TEST_ACTION_INFO", IMP_LIMITS{0, 0xFFFFFFFFu}, 0xFFFFFFFFu,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0};
const IMP_ATTRIBUTE kReplyDesc = {0, OM_S_INTEGER, "TEST_EVENT_REPLY", IMP_LIMITS{0, 0xFFFFFFFFu}, 0xFFFFFFFFu,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0};
const IMP_ATTRIBUTE kParamDesc = {0, OM_S_INTEGER, "TEST_PARAMETER", IMP_LIMITS{0, 0xFFFFFFFFu}, 0xFFFFFFFFu,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0};

const IMP_PACKAGE_ATTR_ENTRY kAttrEntry = {OID(kAttr), &kValueDesc};
const IMP_PACKAGE_ATTR_ENTRY kBareEntry = {OID(kBare), nullptr};
const IMP_PACKAGE_ATTR_ENTRY* const kAttrs[] = {&kAttrEntry, &kBareEntry};
const IMP_PACKAGE_ACTION_ENTRY kActionEntry = {OID(kAction), &kInfoDesc, nullptr};
const IMP_PACKAGE_ACTION_ENTRY* const kActions[] = {&kActionEntry};
const IMP_PACKAGE_EVENT_ENTRY kEventEntry = {OID(kEvent), nullptr, &kReplyDesc};
const IMP_PACKAGE_EVENT_ENTRY* const kEvents[] = {&kEventEntry};
const IMP_PACKAGE_PARAM_ENTRY kParamEntry = {OID(kParam), &kParamDesc};
const IMP_PACKAGE_PARAM_ENTRY* const kParams[] = {&kParamEntry};

}  // namespace

extern "C" {
extern const IMP_PACKAGE_ENTRY PKG_SYMBOL;
const IMP_PACKAGE_ENTRY PKG_SYMBOL = {
    {nullptr, nullptr, nullptr}, PKG_STATUS | IMP_PKG_CONTIGUOUS | IMP_PKG_MANAGEMENT, "TESTPKG", OID(kPkg),
    1, 2, kClasses, 3, 2, kAttrs, 4, 1, kActions, 5, 1, kEvents, 6, 1, kParams};
}
