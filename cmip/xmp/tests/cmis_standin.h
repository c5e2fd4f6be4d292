// Classes that stand in for the CMIS package's, under its identifiers, for
// the service primitives' tests and the receive decoder's fuzz target: the
// argument, result, linked-reply and multiple-reply classes the primitives
// and the receive path create by identifier, each holding one integer, and
// the error classes of cmis_error_fixture.h. Every argument's pack method
// addresses the request to the local application in g_destination.
#pragma once

#include <qzc_pmclient.h>

#include "cmis_error_fixture.h"
#include "mpapi_int.h"
#include "xmp_saf.h"
#include "xmp_services.h"

namespace cmisstandin {

using cmiserr::cls;
// Builds a package table in static storage from the bottom up: identifier octets, attribute
// tables, concrete data that joins attributes to a pack method, class entries, and last kPackage,
// which reaches them all through kClasses. Packing an argument runs addressPack, directly or by
// way of cancelPack, and that fills in the request's destination. The one piece of state a test
// changes is g_destination, which is read at each pack, so it has to be set before the request is
// packed.
#define CS_OID CE_OID
// The zero at index 3 is a subidentifier of its own, so the length has to be given and cannot be
// found by looking for a zero. kPackage passes 8 for these nine octets, which leaves the last zero
// out.
inline const OM_uint8 kPkg[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x00};
inline const OM_uint8 kActionArgumentOid[] = CS_OID(2012);
inline const OM_uint8 kActionResultOid[] = CS_OID(2013);
inline const OM_uint8 kCancelGetArgumentOid[] = CS_OID(2014);
inline const OM_uint8 kCreateArgumentOid[] = CS_OID(2015);
inline const OM_uint8 kCreateResultOid[] = CS_OID(2016);
inline const OM_uint8 kDeleteArgumentOid[] = CS_OID(2017);
inline const OM_uint8 kDeleteResultOid[] = CS_OID(2018);
inline const OM_uint8 kEventReportArgumentOid[] = CS_OID(2019);
inline const OM_uint8 kEventReportResultOid[] = CS_OID(2020);
inline const OM_uint8 kGetArgumentOid[] = CS_OID(2022);
inline const OM_uint8 kGetResultOid[] = CS_OID(2024);
inline const OM_uint8 kLinkedReplyOid[] = CS_OID(2025);
inline const OM_uint8 kSetArgumentOid[] = CS_OID(2027);
inline const OM_uint8 kSetResultOid[] = CS_OID(2029);
inline const OM_uint8 kMultipleReplyOid[] = CS_OID(2041);
// A subclass of the action result, which an action response must not be.
inline const OM_uint8 kActionResultKinOid[] = CS_OID(2099);
using cmiserr::kGetListErrorOid;
using cmiserr::kProcessingFailureOid;
using cmiserr::kServiceErrorOid;
using cmiserr::kDeleteErrorOid;

// The integer every stand-in class carries, [0] IMPLICIT INTEGER.
inline constexpr OM_type kValue = 2200;

// The local application the arguments are addressed to.
inline short g_destination = -1;

// Ignores the object and the third argument, so classes with different attributes can share it.
// The address is taken from the request's own pmem list, and nothing here frees it.
inline OM_return_code addressPack(IMP_OBJECT*, IMP_SAF_REQ* r, void**) {
    auto* a = static_cast<ADDR_T*>(_mp_malloc_list(&r->pmem, sizeof(ADDR_T), OM_TRUE));
    // Returning here leaves the request's destination_address as it was.
    if (!a) return OM_MEMORY_INSUFFICIENT;
    a->t = ADDR_LOCAL;
    a->u.lc_addr.t = LC_LADDR;
    a->u.lc_addr.u.laddr = g_destination;
    r->preq->destination_address = a;
    return OM_SUCCESS;
}

// The # operator takes the argument as it is spelled, so the attribute's name becomes "kValue" or
// "MP_GET_INVOKE_ID" and not a number. The last two arguments are the tag: 0x80 with 0 gives the
// [0] of kValue.
#define CS_ATTR(type, syntax, limits, tag_type, tag_value) \
    {type, syntax, #type, limits, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, tag_type, tag_value}
// Takes ten octets whatever the array's size, so each identifier passed here, those of the error
// fixture included, must have that many.
#define CS_CLASS(o) IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{10, const_cast<OM_uint8*>(o)}})
inline const IMP_ATTRIBUTE kValueAttrs[] = {CS_ATTR(kValue, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0x80, 0)};
// The two integers need different tags, [0] and [1], to be told apart. cancelPack looks the second
// one up by its type.
inline const IMP_ATTRIBUTE kCancelAttrs[] = {
    CS_ATTR(kValue, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0x80, 0),
    CS_ATTR(MP_GET_INVOKE_ID, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0x80, 1),
};
inline const IMP_ATTRIBUTE kLinkedAttrs[] = {
    CS_ATTR(MP_GET_RESULT, OM_S_OBJECT, CS_CLASS(kGetResultOid), 0xFF, 0),
    CS_ATTR(MP_GET_LIST_ERROR, OM_S_OBJECT, CS_CLASS(kGetListErrorOid), 0xFF, 0),
    CS_ATTR(MP_PROCESSING_FAILURE, OM_S_OBJECT, CS_CLASS(kProcessingFailureOid), 0xFF, 0),
    CS_ATTR(MP_SET_RESULT, OM_S_OBJECT, CS_CLASS(kSetResultOid), 0xFF, 0),
    CS_ATTR(MP_ACTION_RESULT, OM_S_OBJECT, CS_CLASS(kActionResultOid), 0xFF, 0),
    CS_ATTR(MP_DELETE_RESULT, OM_S_OBJECT, CS_CLASS(kDeleteResultOid), 0xFF, 0),
    CS_ATTR(MP_DELETE_ERROR, OM_S_OBJECT, CS_CLASS(kDeleteErrorOid), 0xFF, 0),
};
// Limited by the root class OM_C_OBJECT and not by one result class, so results and errors can
// stand side by side. That identifier has 6 octets, which is why CS_CLASS with its ten does not
// serve here.
inline const IMP_ATTRIBUTE kRepliesAttrs[] = {
    CS_ATTR(MP_REPLIES, OM_S_OBJECT | IMP_MULTIVALUE,
            IMP_ATTR_LIMITS(IMP_PADDED_OID{0, OM_object_identifier{6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)}}),
            0xFF, 0),
};

// The attribute count comes from sizeof, so attrs must be the array itself and not a pointer to
// it.
#define CS_CD(attrs, pack) \
    {sizeof(attrs) / sizeof(attrs[0]), attrs, 0x575, nullptr, nullptr, nullptr, nullptr, nullptr, pack, nullptr, nullptr, IMP_CLASS_SEQUENCE}
// Shared by six argument classes, which differ only in their entry's identifier, superclass and
// name.
inline const IMP_CONCRETE_DATA kArgumentCd = CS_CD(kValueAttrs, addressPack);
// A cancel-get names the get it cancels in the operation's header.
inline OM_return_code cancelPack(IMP_OBJECT* o, IMP_SAF_REQ* r, void** t) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // The slot may be read only when the query succeeds and reports the attribute present. Without
    // an invoke identifier cancelGetId keeps its earlier value and the request is still addressed.
    if (_mp_type_query(o, MP_GET_INVOKE_ID, &index, &present, &slot) == OM_SUCCESS && present)
        r->preq->cancelGetId = *static_cast<OM_sint32*>(slot);
    return addressPack(o, r, t);
}
inline const IMP_CONCRETE_DATA kCancelCd = CS_CD(kCancelAttrs, cancelPack);
// Results have no pack method, so packing one sets no destination.
inline const IMP_CONCRETE_DATA kResultCd = CS_CD(kValueAttrs, nullptr);
inline const IMP_CONCRETE_DATA kLinkedCd = CS_CD(kLinkedAttrs, nullptr);
inline const IMP_CONCRETE_DATA kRepliesCd = CS_CD(kRepliesAttrs, nullptr);

inline OM_object_identifier common(const OM_uint8* o) { return OM_object_identifier{10, const_cast<OM_uint8*>(o)}; }
// Stores the address of cd, so the concrete data must be a named object that lives as long as the
// entry.
#define CS_ENTRY(name, oid, super, cd) \
    inline const IMP_PACKAGE_CLASS_ENTRY name = {OM_object_identifier{10, const_cast<OM_uint8*>(oid)}, super, #name, &cd}
CS_ENTRY(kGetArgument, kGetArgumentOid, common(IMP_D_MP_C_GET_ARGUMENT), kArgumentCd);
CS_ENTRY(kSetArgument, kSetArgumentOid, common(IMP_D_MP_C_SET_ARGUMENT), kArgumentCd);
CS_ENTRY(kActionArgument, kActionArgumentOid, common(IMP_D_MP_C_ACTION_ARGUMENT), kArgumentCd);
CS_ENTRY(kEventReportArgument, kEventReportArgumentOid, common(IMP_D_MP_C_EVENT_REPORT_ARGUMENT), kArgumentCd);
CS_ENTRY(kCreateArgument, kCreateArgumentOid, common(IMP_D_MP_C_CREATE_ARGUMENT), kArgumentCd);
CS_ENTRY(kDeleteArgument, kDeleteArgumentOid, common(IMP_D_MP_C_DELETE_ARGUMENT), kArgumentCd);
CS_ENTRY(kCancelGetArgument, kCancelGetArgumentOid, common(IMP_D_MP_C_CANCEL_GET_ARGUMENT), kCancelCd);
CS_ENTRY(kGetResult, kGetResultOid, common(IMP_D_MP_C_GET_RESULT), kResultCd);
CS_ENTRY(kSetResult, kSetResultOid, common(IMP_D_MP_C_SET_RESULT), kResultCd);
CS_ENTRY(kActionResult, kActionResultOid, common(IMP_D_MP_C_ACTION_RESULT), kResultCd);
CS_ENTRY(kActionResultKin, kActionResultKinOid, cls(kActionResultOid), kResultCd);
CS_ENTRY(kEventReportResult, kEventReportResultOid, common(IMP_D_MP_C_EVENT_REPORT_RESULT), kResultCd);
CS_ENTRY(kCreateResult, kCreateResultOid, common(IMP_D_MP_C_CREATE_RESULT), kResultCd);
CS_ENTRY(kDeleteResult, kDeleteResultOid, common(IMP_D_MP_C_DELETE_RESULT), kResultCd);
CS_ENTRY(kLinkedReply, kLinkedReplyOid, common(IMP_D_MP_C_LINKED_REPLY_ARGUMENT), kLinkedCd);
CS_ENTRY(kMultipleReply, kMultipleReplyOid, cmiserr::kTop, kRepliesCd);
#undef CS_ENTRY

// A class belongs to the package only if its entry is listed here; kPackage takes the count from
// this array.
inline const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {
    &kGetArgument, &kSetArgument, &kActionArgument, &kEventReportArgument, &kCreateArgument,
    &kDeleteArgument, &kCancelGetArgument, &kGetResult, &kSetResult, &kActionResult,
    &kActionResultKin, &kEventReportResult, &kCreateResult, &kDeleteResult, &kLinkedReply,
    &kMultipleReply, &cmiserr::kServiceErrorEntry, &cmiserr::kObjectClassEntry,
    &cmiserr::kProcessingFailureEntry, &cmiserr::kGetListErrorEntry, &cmiserr::kDeleteErrorEntry};
inline const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0xC0000100u, "CMIS", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    2001, sizeof(kClasses) / sizeof(kClasses[0]), kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
    nullptr};

}  // namespace cmisstandin
