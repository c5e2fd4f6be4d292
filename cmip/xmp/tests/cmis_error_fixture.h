// The CMIS package's error classes and the parameter classes they carry, in
// a package of the CMIS package's own identifier {1 2 826 0 1050 1 2}, laid
// out as that package's tables lay them: what the error element codec meets
// in a workspace once the CMIS module is loaded. Only the members the error
// elements exercise are described. Shared by the codec's tests and the error
// element decoder's fuzz target.
#pragma once

#include "mpapi_int.h"

namespace cmiserr {

// Writes s as a two-octet base-128 component: 2026 is 15 * 128 + 106, giving 8F 6A. That fits 128
// to 16383; a smaller s would get a needless leading 80, and a larger one loses its high bits or
// does not compile. The closing zero is an eleventh octet outside the counted length.
#define CE_OID(s) {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x80 | ((s) >> 7), (s) & 0x7F, 0x00}
// Nine octets, of which kPackage counts eight.
inline const OM_uint8 kPkg[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x00};
inline const OM_uint8 kServiceErrorOid[] = CE_OID(2026);
inline const OM_uint8 kObjectClassOid[] = CE_OID(2047);
inline const OM_uint8 kProcessingFailureOid[] = CE_OID(2049);
inline const OM_uint8 kGetListErrorOid[] = CE_OID(2023);
inline const OM_uint8 kDeleteErrorOid[] = CE_OID(2032);

// Takes only the eleven-octet arrays of CE_OID and counts ten. The octets are const in fact, so
// nothing may write through the result.
inline OM_object_identifier cls(const OM_uint8 (&o)[11]) { return OM_object_identifier{10, const_cast<OM_uint8*>(o)}; }

// Attribute types, numbered apart from the classes: 2049 is MP_GLOBAL_FORM here and also the last
// component of kProcessingFailureOid. MP_PROBLEM and MP_PARAMETER, used in the tables below, come
// in through the header.
enum : OM_type {
    MP_CURRENT_TIME = 2027,
    MP_DELETE_ERROR_INFO = 2029,
    MP_GLOBAL_FORM = 2049,
    MP_LOCAL_FORM = 2056,
    MP_MANAGED_OBJECT_CLASS = 2057,
};

// The label is the type argument as spelled in the row, since # does not expand macros.
#define CE_ATTR(type, syntax, limits, expand, tag_type, tag_value) \
    {type, syntax, #type, limits, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, expand, tag_type, tag_value}
#define CE_NOLIM IMP_ATTR_LIMITS()
#define CE_CD(attrs, mask, type) \
    {sizeof(attrs) / sizeof(attrs[0]), attrs, mask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, type}
inline const OM_object_identifier kTop{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)};
#define CE_CLASS(o) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{10, const_cast<OM_uint8*>(o)}})
// The ANY of MP_PARAMETER refers to MP_PROBLEM, which is mandatory and stands ahead of it, so the
// problem is known by the time the parameter is reached.
inline const IMP_ATTRIBUTE kServiceErrorAttrs[] = {
    CE_ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, CE_NOLIM, OM_TRUE, 0xFF, 0),
    CE_ATTR(MP_PARAMETER, 0, IMP_ATTR_LIMITS(IMP_ANY_DEF{8, MP_PROBLEM, 32}), OM_TRUE, 0xFF, 0),
};
// Exactly one form is present, told by its tag: by BER, 81 01 05 is the local form with 5, while a
// global form starts with 80.
inline const IMP_ATTRIBUTE kObjectClassAttrs[] = {
    CE_ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, CE_NOLIM, OM_FALSE, 0x80, 0),
    CE_ATTR(MP_LOCAL_FORM, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, CE_NOLIM, OM_FALSE, 0x80, 1),
};
// The object class is mandatory here but optional in the list and delete errors, where the same
// attribute appears without IMP_MANDATORY.
inline const IMP_ATTRIBUTE kProcessingFailureAttrs[] = {
    CE_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
};
// Either member may be absent, and the first octet settles which one is there: 80 or 81 begins the
// untagged choice of object class, 85 the time.
inline const IMP_ATTRIBUTE kListErrorAttrs[] = {
    CE_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
    CE_ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, CE_NOLIM, OM_FALSE, 0x80, 5),
};
// The list error's two members and an explicitly tagged enumeration. By BER, a value of 2 in the
// last is A6 03 0A 01 02, the outer tag wrapping the ENUMERATED's own.
inline const IMP_ATTRIBUTE kDeleteErrorAttrs[] = {
    CE_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
    CE_ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, CE_NOLIM, OM_FALSE, 0x80, 5),
    CE_ATTR(MP_DELETE_ERROR_INFO, OM_S_ENUMERATION, CE_NOLIM, OM_TRUE, 0xA0, 6),
};

inline const IMP_CONCRETE_DATA kServiceErrorCd = CE_CD(kServiceErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
// The one mask without the top bit 0x80000000; the four error and parameter classes around it have
// it set.
inline const IMP_CONCRETE_DATA kObjectClassCd = CE_CD(kObjectClassAttrs, 0x575, IMP_CLASS_CHOICE);
inline const IMP_CONCRETE_DATA kProcessingFailureCd =
    CE_CD(kProcessingFailureAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kGetListErrorCd = CE_CD(kListErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kDeleteErrorCd = CE_CD(kDeleteErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);

#define CE_ENTRY(o, super, name, cd) {OM_object_identifier{10, const_cast<OM_uint8*>(o)}, super, name, cd}
// This superclass is not among kClasses, so it has to come from another package. The other four
// classes sit directly under kTop.
inline const OM_object_identifier kServiceErrorSuper{10, const_cast<OM_uint8*>(IMP_D_MP_C_SERVICE_ERROR)};
inline const IMP_PACKAGE_CLASS_ENTRY kServiceErrorEntry =
    CE_ENTRY(kServiceErrorOid, kServiceErrorSuper, "MP_C_CMIS_SERVICE_ERROR", &kServiceErrorCd);
inline const IMP_PACKAGE_CLASS_ENTRY kObjectClassEntry =
    CE_ENTRY(kObjectClassOid, kTop, "MP_C_OBJECT_CLASS", &kObjectClassCd);
inline const IMP_PACKAGE_CLASS_ENTRY kProcessingFailureEntry =
    CE_ENTRY(kProcessingFailureOid, kTop, "MP_C_PROCESSING_FAILURE", &kProcessingFailureCd);
inline const IMP_PACKAGE_CLASS_ENTRY kGetListErrorEntry =
    CE_ENTRY(kGetListErrorOid, kTop, "MP_C_CMIS_GET_LIST_ERROR", &kGetListErrorCd);
inline const IMP_PACKAGE_CLASS_ENTRY kDeleteErrorEntry =
    CE_ENTRY(kDeleteErrorOid, kTop, "MP_C_DELETE_ERROR", &kDeleteErrorCd);
// Not in order of identifier: 2023 and 2032 come after 2049. The position of an entry therefore
// says nothing about its class number.
inline const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kServiceErrorEntry, &kObjectClassEntry,
                                                         &kProcessingFailureEntry, &kGetListErrorEntry,
                                                         &kDeleteErrorEntry};
// The 5 is the length of kClasses, set by hand; change both together.
inline const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0xC0000100u, "CMIS", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    2001, 5, kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

// Adds the package to the process's package list once; false when it cannot.
inline bool registerCmisPackage() {
    // The static's initialiser runs once, even with several threads calling. Its result is kept,
    // so after a failure later calls return false without trying again.
    static bool done = [] {
        // Opened for the registration and shut down again whether or not the add succeeds; callers
        // make their own workspace.
        OM_workspace first = mp_initialize();
        if (!first) return false;
        // A local copy, because the call gets a non-const pointer to the identifier and kPackage
        // is const.
        OM_object_identifier id = kPackage.oid;
        bool ok = _mp_package_feature_add(&id, kPackage.pname, &kPackage);
        mp_shutdown(first);
        return ok;
    }();
    return done;
}

}  // namespace cmiserr
