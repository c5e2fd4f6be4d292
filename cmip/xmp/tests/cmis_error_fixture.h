// The CMIS package's error classes and the parameter classes they carry, in
// a package of the CMIS package's own identifier {1 2 826 0 1050 1 2}, laid
// out as that package's tables lay them: what the error element codec meets
// in a workspace once the CMIS module is loaded. Only the members the error
// elements exercise are described.
#pragma once

#include "ber_fixture.h"

namespace cmiserr {

#define CE_OID(s) {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x80 | ((s) >> 7), (s) & 0x7F, 0x00}
inline const OM_uint8 kPkg[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x00};
inline const OM_uint8 kServiceErrorOid[] = CE_OID(2026);
inline const OM_uint8 kObjectClassOid[] = CE_OID(2047);
inline const OM_uint8 kProcessingFailureOid[] = CE_OID(2049);
inline const OM_uint8 kGetListErrorOid[] = CE_OID(2023);
inline const OM_uint8 kDeleteErrorOid[] = CE_OID(2032);

inline OM_object_identifier cls(const OM_uint8 (&o)[11]) { return OM_object_identifier{10, const_cast<OM_uint8*>(o)}; }

enum : OM_type {
    MP_CURRENT_TIME = 2027,
    MP_DELETE_ERROR_INFO = 2029,
    MP_GLOBAL_FORM = 2049,
    MP_LOCAL_FORM = 2056,
    MP_MANAGED_OBJECT_CLASS = 2057,
};

#define CE_CLASS(o) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{10, const_cast<OM_uint8*>(o)}})
inline const IMP_ATTRIBUTE kServiceErrorAttrs[] = {
    BT_ATTR(MP_PROBLEM, OM_S_ENUMERATION | IMP_MANDATORY, BT_NOLIM, OM_TRUE, 0xFF, 0),
    BT_ATTR(MP_PARAMETER, 0, IMP_ATTR_LIMITS(IMP_ANY_DEF{8, MP_PROBLEM, 32}), OM_TRUE, 0xFF, 0),
};
inline const IMP_ATTRIBUTE kObjectClassAttrs[] = {
    BT_ATTR(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING | IMP_MANDATORY | IMP_EXCLUSIVE, BT_NOLIM, OM_FALSE, 0x80, 0),
    BT_ATTR(MP_LOCAL_FORM, OM_S_INTEGER | IMP_MANDATORY | IMP_EXCLUSIVE, BT_NOLIM, OM_FALSE, 0x80, 1),
};
inline const IMP_ATTRIBUTE kProcessingFailureAttrs[] = {
    BT_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT | IMP_MANDATORY, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
};
inline const IMP_ATTRIBUTE kListErrorAttrs[] = {
    BT_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
    BT_ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, BT_NOLIM, OM_FALSE, 0x80, 5),
};
inline const IMP_ATTRIBUTE kDeleteErrorAttrs[] = {
    BT_ATTR(MP_MANAGED_OBJECT_CLASS, OM_S_OBJECT, CE_CLASS(kObjectClassOid), OM_TRUE, 0xFF, 0),
    BT_ATTR(MP_CURRENT_TIME, OM_S_GENERALISED_TIME_STRING, BT_NOLIM, OM_FALSE, 0x80, 5),
    BT_ATTR(MP_DELETE_ERROR_INFO, OM_S_ENUMERATION, BT_NOLIM, OM_TRUE, 0xA0, 6),
};

inline const IMP_CONCRETE_DATA kServiceErrorCd = BT_CD(kServiceErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kObjectClassCd = BT_CD(kObjectClassAttrs, 0x575, IMP_CLASS_CHOICE);
inline const IMP_CONCRETE_DATA kProcessingFailureCd =
    BT_CD(kProcessingFailureAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kGetListErrorCd = BT_CD(kListErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);
inline const IMP_CONCRETE_DATA kDeleteErrorCd = BT_CD(kDeleteErrorAttrs, 0x80000575u, IMP_CLASS_SEQUENCE);

#define CE_ENTRY(o, super, name, cd) {OM_object_identifier{10, const_cast<OM_uint8*>(o)}, super, name, cd}
inline const OM_object_identifier kServiceErrorSuper{10, const_cast<OM_uint8*>(IMP_D_MP_C_SERVICE_ERROR)};
inline const IMP_PACKAGE_CLASS_ENTRY kServiceErrorEntry =
    CE_ENTRY(kServiceErrorOid, kServiceErrorSuper, "MP_C_CMIS_SERVICE_ERROR", &kServiceErrorCd);
inline const IMP_PACKAGE_CLASS_ENTRY kObjectClassEntry =
    CE_ENTRY(kObjectClassOid, bertest::kTop, "MP_C_OBJECT_CLASS", &kObjectClassCd);
inline const IMP_PACKAGE_CLASS_ENTRY kProcessingFailureEntry =
    CE_ENTRY(kProcessingFailureOid, bertest::kTop, "MP_C_PROCESSING_FAILURE", &kProcessingFailureCd);
inline const IMP_PACKAGE_CLASS_ENTRY kGetListErrorEntry =
    CE_ENTRY(kGetListErrorOid, bertest::kTop, "MP_C_CMIS_GET_LIST_ERROR", &kGetListErrorCd);
inline const IMP_PACKAGE_CLASS_ENTRY kDeleteErrorEntry =
    CE_ENTRY(kDeleteErrorOid, bertest::kTop, "MP_C_DELETE_ERROR", &kDeleteErrorCd);
inline const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kServiceErrorEntry, &kObjectClassEntry,
                                                         &kProcessingFailureEntry, &kGetListErrorEntry,
                                                         &kDeleteErrorEntry};
inline const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0xC0000100u, "CMIS", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    2001, 5, kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

inline void registerCmisPackage() { xomtest::registerPackageOnce<kPackage>(); }

}  // namespace cmiserr
