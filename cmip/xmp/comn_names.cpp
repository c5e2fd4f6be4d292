// The pack methods of the COMMON package's titles and names: AE titles in
// both forms, entity names, distinguished and relative names and their
// attribute-value assertions, into the postmaster's connection records.
#include "comn_int.h"

namespace {

using namespace mpapi::comn;

OM_sint32 integer(const Attr& a) { return *static_cast<const OM_sint32*>(a.slot); }
OM_object object(const Attr& a) { return a.slot ? *static_cast<const OM_object*>(a.slot) : nullptr; }

OM_return_code oidPack(const Attr& a, objid* out) {
    if (!a.slot) return OM_NO_SUCH_TYPE;
    return _mp_oid_pack(static_cast<const OM_object_identifier*>(a.slot), reinterpret_cast<IMP_PEI_OID*>(out));
}

// The AE title behind a title record: the one it holds, or a new one.
OM_return_code aeTitleOf(IMP_SAF_REQ* r, PSERVERConnectionTitle* title, PSERVERAETitle** out) {
    if (!(title->t == IMP_TITLE_AETITLE && title->v.aetitle)) {
        PSERVERAETitle* ae = allocate<PSERVERAETitle>(r);
        if (!ae) return OM_MEMORY_INSUFFICIENT;
        title->v.aetitle = ae;
    }
    title->t = IMP_TITLE_AETITLE;
    *out = title->v.aetitle;
    return OM_SUCCESS;
}

// A distinguished name packed into a sequence held in place.
OM_return_code dnInto(OM_object dn, IMP_SAF_REQ* r, PSERVERRDNSequence* seq) {
    void* target = seq;
    return _mp_sub_object_pack(dn, r, &target);
}

void invocations(IMP_OBJECT* o, int* m, int16_t* ap, int16_t* ae) {
    Attr a = query(o, MP_AP_INVOCATION);
    if (a.present) {
        *ap = static_cast<int16_t>(integer(a));
        *m |= IMP_AET_AP_INVOC;
    }
    a = query(o, MP_AE_INVOCATION);
    if (a.present) {
        *ae = static_cast<int16_t>(integer(a));
        *m |= IMP_AET_AE_INVOC;
    }
}

// Each list value of a multi-valued attribute in order; stops at a failure.
template <class F>
OM_return_code eachValue(const Attr& a, F f) {
    if (!a.present || !a.slot) return OM_SUCCESS;
    auto* list = static_cast<IMP_MVA*>(a.slot);
    for (LINK_element* e = list->next; e && e != reinterpret_cast<LINK_element*>(list); e = e->next) {
        OM_return_code rc = f(reinterpret_cast<IMP_MVA_VALUE*>(e)->element);
        if (rc != OM_SUCCESS) return rc;
    }
    return OM_SUCCESS;
}

}  // namespace

extern "C" {

OM_return_code _comn_ae_title_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_ae_title_pack");
    auto* title = ppeiaddr ? static_cast<PSERVERConnectionTitle*>(*ppeiaddr) : nullptr;
    OM_return_code rc = OM_FUNCTION_DECLINED;
    PSERVERAETitle* ae = nullptr;
    if (title && (rc = aeTitleOf(psaf_req, title, &ae)) == OM_SUCCESS) {
        Attr f2 = query(pobj, MP_AE_TITLE_FORM2);
        Attr f1 = query(pobj, MP_AE_TITLE_FORM1);
        if (f2.present) {
            if ((rc = oidPack(f2, &ae->v.form2.apTitle)) == OM_SUCCESS) {
                ae->t = IMP_AETITLE_FORM2;
                ae->v.form2.aeInvoc = ae->v.form2.apInvoc = ae->v.form2.aeQualifier = 0;
                ae->v.form2.m = 0;
            }
        } else if (f1.present) {
            if ((rc = dnInto(object(f1), psaf_req, &ae->v.form1.apTitle)) == OM_SUCCESS) {
                ae->t = IMP_AETITLE_FORM1;
                ae->v.form1.aeInvoc = ae->v.form1.apInvoc = 0;
                ae->v.form1.aeQualifier = nullptr;
                ae->v.form1.m = 0;
            }
        } else {
            rc = OM_PERMANENT_ERROR;
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_ae_title_pack", rc);
    return rc;
}

OM_return_code _comn_form1_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_form1_pack");
    auto* title = ppeiaddr ? static_cast<PSERVERConnectionTitle*>(*ppeiaddr) : nullptr;
    OM_return_code rc = OM_FUNCTION_DECLINED;
    PSERVERAETitle* ae = nullptr;
    if (title && (rc = aeTitleOf(psaf_req, title, &ae)) == OM_SUCCESS) {
        ae->t = IMP_AETITLE_FORM1;
        PSERVERAETitle_form1& f = ae->v.form1;
        rc = dnInto(object(query(pobj, MP_AP_TITLE_FORM1)), psaf_req, &f.apTitle);
        Attr q = query(pobj, MP_AE_QUALIFIER_FORM1);
        if (rc == OM_SUCCESS && q.present) {
            void* target = f.aeQualifier;
            rc = _mp_sub_object_pack(object(q), psaf_req, &target);
            f.aeQualifier = static_cast<PSERVERRelativeDistinguishedName*>(target);
            if (rc == OM_SUCCESS) f.m |= IMP_AET_QUALIFIER;
        }
        if (rc == OM_SUCCESS) invocations(pobj, &f.m, &f.apInvoc, &f.aeInvoc);
    }
    MPT_RC(LEVEL_OBJ, "_comn_form1_pack", rc);
    return rc;
}

OM_return_code _comn_form2_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_form2_pack");
    auto* title = ppeiaddr ? static_cast<PSERVERConnectionTitle*>(*ppeiaddr) : nullptr;
    OM_return_code rc = OM_FUNCTION_DECLINED;
    PSERVERAETitle* ae = nullptr;
    if (title && (rc = aeTitleOf(psaf_req, title, &ae)) == OM_SUCCESS) {
        ae->t = IMP_AETITLE_FORM2;
        PSERVERAETitle_form2& f = ae->v.form2;
        rc = oidPack(query(pobj, MP_AP_TITLE_FORM2), &f.apTitle);
        Attr q = query(pobj, MP_AE_QUALIFIER_FORM2);
        if (rc == OM_SUCCESS && q.present) {
            f.aeQualifier = static_cast<int16_t>(integer(q));
            f.m |= IMP_AET_QUALIFIER;
        }
        if (rc == OM_SUCCESS) invocations(pobj, &f.m, &f.apInvoc, &f.aeInvoc);
    }
    MPT_RC(LEVEL_OBJ, "_comn_form2_pack", rc);
    return rc;
}

OM_return_code _comn_entity_pack(IMP_OBJECT* pobj, IMP_SAF_REQ*, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_entity_pack");
    auto* title = ppeiaddr ? static_cast<PSERVERConnectionTitle*>(*ppeiaddr) : nullptr;
    OM_return_code rc = OM_FUNCTION_DECLINED;
    Attr e = query(pobj, MP_ENTITY);
    if (title && e.slot) {
        const OM_string& s = str(e);
        // The table bounds the name to 251 characters; the record holds 512.
        if (s.length >= sizeof title->v.entityname.value) {
            rc = OM_WRONG_VALUE_LENGTH;
        } else {
            title->v.entityname.length = static_cast<int16_t>(s.length);
            memcpy(title->v.entityname.value, s.elements, s.length);
            title->v.entityname.value[s.length] = 0;
            title->t = IMP_TITLE_ENTITY;
            rc = OM_SUCCESS;
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_entity_pack", rc);
    return rc;
}

OM_return_code _comn_ds_dn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_ds_dn_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    if (ppeiaddr) {
        auto* seq = static_cast<PSERVERRDNSequence*>(*ppeiaddr);
        if (!seq && (seq = allocate<PSERVERRDNSequence>(psaf_req)) != nullptr) *ppeiaddr = seq;
        rc = OM_MEMORY_INSUFFICIENT;
        if (seq) {
            seq->n = 0;
            rc = eachValue(query(pobj, MP_RDNS), [&](const OM_descriptor& d) -> OM_return_code {
                if (seq->n >= 16) return OM_TOO_MANY_VALUES;
                void* target = nullptr;
                OM_return_code r = _mp_sub_object_pack(d.value.object.object, psaf_req, &target);
                if (r == OM_SUCCESS) seq->v[seq->n++] = static_cast<PSERVERRelativeDistinguishedName*>(target);
                return r;
            });
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_ds_dn_pack", rc);
    return rc;
}

OM_return_code _comn_ds_rdn_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_ds_rdn_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    if (ppeiaddr) {
        auto* rdn = static_cast<PSERVERRelativeDistinguishedName*>(*ppeiaddr);
        if (!rdn && (rdn = allocate<PSERVERRelativeDistinguishedName>(psaf_req)) != nullptr) *ppeiaddr = rdn;
        rc = OM_MEMORY_INSUFFICIENT;
        if (rdn) {
            Attr avas = query(pobj, MP_AVAS);
            avas.present = avas.slot != nullptr;  // mandatory: read as it is
            rc = eachValue(avas, [&](const OM_descriptor& d) -> OM_return_code {
                if (rdn->n >= 6) return OM_TOO_MANY_VALUES;
                void* target = &rdn->v[rdn->n];
                OM_return_code r = _mp_sub_object_pack(d.value.object.object, psaf_req, &target);
                if (r == OM_SUCCESS) rdn->n++;
                return r;
            });
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_ds_rdn_pack", rc);
    return rc;
}

OM_return_code _comn_ava_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_ava_pack");
    OM_return_code rc = OM_FUNCTION_DECLINED;
    if (ppeiaddr) {
        auto* ava = static_cast<PSERVERAttributeValueAssertion*>(*ppeiaddr);
        if (!ava && (ava = allocate<PSERVERAttributeValueAssertion>(psaf_req)) != nullptr) *ppeiaddr = ava;
        rc = OM_MEMORY_INSUFFICIENT;
        if (ava && (rc = oidPack(query(pobj, MP_NAMING_ATTRIBUTE_ID), &ava->attributeType)) == OM_SUCCESS) {
            Attr v = query(pobj, MP_NAMING_ATTRIBUTE_VALUE);
            PEIAttributeValue pv{};
            rc = v.slot ? _mp_attribute_value_pack(psaf_req, static_cast<const OM_descriptor*>(v.slot), 0x4000, &pv)
                        : static_cast<OM_return_code>(OM_NO_SUCH_TYPE);
            if (rc == OM_SUCCESS) rc = mpapi::pserverValue(pv, &ava->attributeValue);
        }
    }
    MPT_RC(LEVEL_OBJ, "_comn_ava_pack", rc);
    return rc;
}

OM_return_code _ava_attribute_value_verify(OM_uint32, const IMP_ATTRIBUTE*, IMP_PUTSTRUCT*) {
    MPT_ENTRY(0x10, "_ava_attribute_value_verify");
    MPT_RC(0x10, "_ava_attribute_value_verify", OM_SUCCESS);
    return OM_SUCCESS;
}

}  // extern "C"
