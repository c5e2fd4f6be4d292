// What every pack method of the request path shares: attribute values into
// the request's presentation records, and a sub-object packed by the method
// of its own class.
#include "mpapi_int.h"
#include "xmp_saf.h"

namespace mpapi {

OM_return_code pserverValue(const PEIAttributeValue& in, PSERVERAttributeValue* out) {
    static_assert(sizeof(PEIWyckSmi) == sizeof(PSERVERWyckSmi), "the two SMI records share one layout");
    static_assert(sizeof(PEICmotSysId) == sizeof(PSERVERCmotSysId), "the two system-id records share one layout");
    *out = PSERVERAttributeValue{};
    out->t = in.t;
    switch (in.t) {
        case IMP_AV_SNUMBER: out->v.snumber = in.v.snumber; break;
        case IMP_AV_SSTRING: out->v.sstring = in.v.sstring; break;
        case IMP_AV_SEMPTY: break;
        case IMP_AV_OBJECT: out->v.object = in.v.object; break;
        case IMP_AV_INTERNET: out->v.internet = in.v.internet; break;
        case IMP_AV_COUNTER: out->v.counter = in.v.counter; break;
        case IMP_AV_GAUGE: out->v.gauge = in.v.gauge; break;
        case IMP_AV_TICKS: out->v.ticks = in.v.ticks; break;
        case IMP_AV_ARBITRARY: out->v.arbitrary = in.v.arbitrary; break;
        case IMP_AV_AV: out->v.av = in.v.av; break;
        case IMP_AV_WYCKSMI: memcpy(&out->v.wycksmi, &in.v.wycksmi, sizeof in.v.wycksmi); break;
        case IMP_AV_CMOTSYSID: memcpy(&out->v.cmotSysId, &in.v.cmotSysId, sizeof in.v.cmotSysId); break;
        default: return OM_FUNCTION_DECLINED;
    }
    return OM_SUCCESS;
}

}  // namespace mpapi

extern "C" {

// type says which record the caller packs into; the value alone decides the form.
OM_return_code _mp_attribute_value_pack(IMP_SAF_REQ* psaf_req, const OM_descriptor* pdesc, OM_sint32,
                                        PEIAttributeValue* pav) {
    if (!psaf_req || !pdesc || !pav) return OM_POINTER_INVALID;
    return mpapi::attributeValuePack(&psaf_req->pmem, pdesc, pav);
}

// The value's own encoding, as the attribute-value packing writes an ANY.
OM_return_code _mp_any_value_pack(IMP_SAF_REQ* psaf_req, const OM_descriptor* pdesc, any_type* pav) {
    if (!psaf_req || !pdesc || !pav) return OM_POINTER_INVALID;
    return mpapi::anyValuePack(&psaf_req->pmem, pdesc, pav);
}

OM_return_code _mp_sub_object_pack(OM_object sub, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    if (!sub) return OM_POINTER_INVALID;
    IMP_OBJECT* o = mpapi::recordOf(sub);
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(o);
    if (!cd || !cd->pack_method) return OM_POINTER_INVALID;
    return cd->pack_method(o, psaf_req, ppeiaddr);
}

}  // extern "C"
