// The CMIS package's pack methods: the routing part of a CMIS request (the
// kind of PEI message, the base or managed object class and instance, the
// cancel-get identifier, whether a scope and a filter come along) written
// into the postmaster's presentation records. The whole argument reaches
// the peer as its own BER encoding, which the request primitive appends.
#include "cmis_int.h"

namespace cmispkg {

// The fourth argument is 1 when a type is given and 0 when it is not, so a caller with no value to
// report, such as enter, passes type 0.
void trace(OM_uint32 level, OM_uint32 kind, const char* name, OM_uint32 type, uintptr_t value) {
    _mp_debug(level, kind, name, type ? 1 : 0, type, value, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
void enter(const char* name, OM_uint32 level) { trace(level, DEBUG_ENTRY, name, 0, 0); }
// Hands rc back unchanged, so a method can end with return leave(...). Every code other than
// OM_SUCCESS is traced as an error.
OM_return_code leave(const char* name, OM_return_code rc, OM_uint32 level) {
    trace(level, rc == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, name, DT_OM_RETURN, rc);
    return rc;
}
// False is traced as an exit too, since a negative answer is a result and not an error.
OM_boolean answer(const char* name, OM_boolean valid) {
    trace(LEVEL_OBJ, DEBUG_EXIT, name, DT_BOOLEAN, valid);
    return valid;
}

bool validated(IMP_OBJECT* o) { return (*_mp_ps_mask(o->pri.ps) & IMP_VALIDATED_BIT) != 0; }

}  // namespace cmispkg

using namespace cmispkg;

namespace {

// PEI message kinds of the requests.
enum : int { kGet = 0x4003, kSet = 0x4005, kConfirmedSet = 0x4006, kAction = 0x4008, kConfirmedAction = 0x4009,
             // The unconfirmed set and action lie one below their confirmed kinds, as 0x4005 and
             // 0x4006; confirmed() picks between them. Get, create and delete have one kind each.
             kCreate = 0x400B, kDelete = 0x400D };
// Choice tags: 0x4000 plus the CMIP context tag of the alternative.
enum : int { kGlobalForm = 0x4000, kLocalForm = 0x4001, kDistinguishedName = 0x4002, kNonSpecificForm = 0x4003,
             // Context tag 8 makes this 0x4008, the same number as kAction. The two do not clash,
             // because this one goes into a record's choice and the other into the message's own
             // t.
             kLocalDistinguishedName = 0x4004, kSuperiorObjectInstance = 0x4008 };

// Folds a null request and a null message into one null result, so a caller that has tested it may
// go on to read r->preq.
PEIMSG* message(IMP_SAF_REQ* r) { return r ? static_cast<PEIMSG*>(r->ppeimsg) : nullptr; }

// An identifier as the PEI records hold it: arc count and arcs.
OM_return_code packOid(const OM_string& id, objid* out) {
    IMP_PEI_OID arcs{};
    OM_return_code rc = _mp_oid_pack(&id, &arcs);
    if (rc != OM_SUCCESS) return rc;
    // Tested before out is touched, so an identifier with too many arcs leaves the record as it
    // was.
    if (arcs.len > QZC_OID_MAX) return OM_TOO_MANY_VALUES;
    out->length = arcs.len;
    for (OM_uint16 i = 0; i < arcs.len; i++) out->id[i] = arcs.id[i];
    return OM_SUCCESS;
}

// The global or the local form of an object class or attribute identifier.
OM_return_code packForm(IMP_OBJECT* pobj, IMP_SAF_REQ* r, void** ppeiaddr, PEIObjectClass** out) {
    if (!ppeiaddr || !r) return OM_POINTER_INVALID;
    // The caller passes its own record in *ppeiaddr, or null to have one allocated. Either way the
    // address is written back before the forms are read, so it is set even when packing then
    // fails.
    auto* rec = static_cast<PEIObjectClass*>(*ppeiaddr);
    if (!rec && !(rec = allocate<PEIObjectClass>(r))) return OM_MEMORY_INSUFFICIENT;
    *ppeiaddr = rec;
    *out = rec;
    Attr global = query(pobj, MP_GLOBAL_FORM), local = query(pobj, MP_LOCAL_FORM);
    // The global form wins when both are present. The tag is written only after the arcs are
    // packed.
    if (global.present) {
        OM_return_code rc = packOid(str(global), &rec->v.globalForm);
        if (rc == OM_SUCCESS) rec->t = kGlobalForm;
        return rc;
    }
    if (local.present) {
        rec->v.localForm = int32(local);
        rec->t = kLocalForm;
        return OM_SUCCESS;
    }
    return OM_PERMANENT_ERROR;
}

// The base object class and instance of a request, and its scope and filter flags.
OM_return_code packBase(IMP_OBJECT* pobj, IMP_SAF_REQ* r, PEIObjectClass** cls, PEIObjectInstance* inst) {
    // A null target asks the class's pack method for a new record, because the argument holds the
    // class by pointer.
    void* target = nullptr;
    OM_return_code rc = packSub(object(query(pobj, MP_BASE_MANAGED_OBJECT_CLASS)), r, &target);
    if (rc != OM_SUCCESS) return rc;
    *cls = static_cast<PEIObjectClass*>(target);
    // The instance is a member of the argument itself, so its address goes in and it is filled in
    // place.
    target = inst;
    rc = packSub(object(query(pobj, MP_BASE_MANAGED_OBJECT_INSTANCE)), r, &target);
    if (rc != OM_SUCCESS) return rc;
    // The flags are raised only after class and instance are packed, and are not cleared here:
    // without a scope the field keeps the value it came with.
    if (query(pobj, MP_SCOPE).present) r->preq->scope_supplied = 1;
    if (query(pobj, MP_FILTER).present) r->preq->filter_supplied = 1;
    return OM_SUCCESS;
}

// Reads preq without testing it, so callers check it first.
bool confirmed(IMP_SAF_REQ* r) { return r->preq->fu.cnfmode != 0; }

}  // namespace

extern "C" {

OM_return_code _cmis_obj_clas_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_obj_clas_pack");
    PEIObjectClass* rec = nullptr;
    OM_return_code rc = packForm(pobj, psaf_req, ppeiaddr, &rec);
    // packForm refuses a null request, so on success psaf_req can be written.
    if (rc == OM_SUCCESS) psaf_req->pobc = rec;
    return leave("_cmis_obj_clas_pack", rc);
}

// Uses the same record and forms as an object class but leaves pobc alone, so an attribute
// identifier does not replace the request's object class.
OM_return_code _cmis_attribute_id_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_attribute_id_pack");
    PEIObjectClass* rec = nullptr;
    return leave("_cmis_attribute_id_pack", packForm(pobj, psaf_req, ppeiaddr, &rec));
}

OM_return_code _cmis_obj_inst_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_obj_inst_pack");
    if (!ppeiaddr || !psaf_req) return leave("_cmis_obj_inst_pack", OM_POINTER_INVALID);
    auto* rec = static_cast<PEIObjectInstance*>(*ppeiaddr);
    if (!rec && !(rec = allocate<PEIObjectInstance>(psaf_req)))
        return leave("_cmis_obj_inst_pack", OM_MEMORY_INSUFFICIENT);
    *ppeiaddr = rec;
    OM_return_code rc = OM_SUCCESS;
    Attr dn = query(pobj, MP_DISTINGUISHED_NAME), local = query(pobj, MP_LOCAL_DN),
         nonSpecific = query(pobj, MP_NON_SPECIFIC_FORM);
    if (dn.present || local.present) {
        // Either kind of name is written straight into the record's union; the tag set afterwards
        // is what tells them apart.
        void* target = &rec->v;
        rc = packSub(object(dn.present ? dn : local), psaf_req, &target);
        if (rc == OM_SUCCESS) rec->t = dn.present ? kDistinguishedName : kLocalDistinguishedName;
    } else if (nonSpecific.present) {
        // The object's own octets: the object outlives the request.
        const OM_string& s = str(nonSpecific);
        OM_string_length n = _mp_om_str_len(&s);
        // octstgv counts its octets in an int32_t, so a longer string would not survive the cast
        // below.
        if (n > INT32_MAX) return leave("_cmis_obj_inst_pack", OM_WRONG_VALUE_LENGTH);
        rec->v.nonSpecificForm = octstgv{static_cast<int32_t>(n), static_cast<unsigned char*>(s.elements)};
        rec->t = kNonSpecificForm;
    }
    if (rc == OM_SUCCESS) psaf_req->pobi = rec;
    return leave("_cmis_obj_inst_pack", rc);
}

OM_return_code _create_oi_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_create_oi_pack");
    // Nothing is allocated here: *ppeiaddr must already point to the whole PEICreateArgument, as
    // _cmis_create_argument_pack arranges.
    if (!ppeiaddr || !*ppeiaddr) return leave("_create_oi_pack", OM_POINTER_INVALID);
    PEICreateArgument_choice& choice = static_cast<PEICreateArgument*>(*ppeiaddr)->choice;
    Attr superior = query(pobj, MP_SUPERIOR_OBJECT_INSTANCE);
    OM_return_code rc;
    if (superior.present) {
        choice.t = kSuperiorObjectInstance;
        void* target = &choice.v.superiorObjectInstance;
        rc = packSub(object(superior), psaf_req, &target);
    } else {
        // The choice has the layout of an object instance.
        OM_object managed = object(query(pobj, MP_MANAGED_OBJECT_INSTANCE));
        void* target = &choice;
        rc = packSub(managed, psaf_req, &target);
        if (rc == OM_SUCCESS) {
            // The forms are tested in the order _cmis_obj_inst_pack uses: distinguished name,
            // local name, octets. With both names present the record holds the distinguished one,
            // and another order here would tag it as local.
            IMP_OBJECT* inst = recordOf(managed);
            choice.t = query(inst, MP_DISTINGUISHED_NAME).present ? kDistinguishedName
                       : query(inst, MP_LOCAL_DN).present         ? kLocalDistinguishedName
                                                                  : kNonSpecificForm;
        }
    }
    return leave("_create_oi_pack", rc);
}

OM_return_code _cmis_getarg_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_getarg_pack");
    PEIMSG* m = message(psaf_req);
    if (!m || !psaf_req->preq) return leave("_cmis_getarg_pack", OM_POINTER_INVALID);
    // The get argument lies inside the message, so no record is allocated; ppeiaddr is optional
    // and merely receives the message.
    if (ppeiaddr) *ppeiaddr = m;
    m->t = kGet;
    PEIGetArgument& a = m->v.cmisGetRequest;
    return leave("_cmis_getarg_pack", packBase(pobj, psaf_req, &a.baseManagedObjectClass, &a.baseManagedObjectInstance));
}

OM_return_code _cmis_set_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_set_argument_pack");
    PEIMSG* m = message(psaf_req);
    if (!m || !psaf_req->preq) return leave("_cmis_set_argument_pack", OM_POINTER_INVALID);
    if (ppeiaddr) *ppeiaddr = m;
    m->t = confirmed(psaf_req) ? kConfirmedSet : kSet;
    PEISetArgument& a = m->v.cmisSetRequest;
    return leave("_cmis_set_argument_pack",
                 packBase(pobj, psaf_req, &a.baseManagedObjectClass, &a.baseManagedObjectInstance));
}

OM_return_code _cmis_delete_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_delete_argument_pack");
    PEIMSG* m = message(psaf_req);
    if (!m || !psaf_req->preq) return leave("_cmis_delete_argument_pack", OM_POINTER_INVALID);
    if (ppeiaddr) *ppeiaddr = m;
    m->t = kDelete;
    PEIDeleteArgument& a = m->v.cmisDeleteRequest;
    return leave("_cmis_delete_argument_pack",
                 packBase(pobj, psaf_req, &a.baseManagedObjectClass, &a.baseManagedObjectInstance));
}

OM_return_code _cmis_action_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_action_argument_pack");
    PEIMSG* m = message(psaf_req);
    if (!m || !psaf_req->preq || !ppeiaddr) return leave("_cmis_action_argument_pack", OM_POINTER_INVALID);
    auto* a = static_cast<PEIActionArgument*>(*ppeiaddr);
    // The message holds an action argument by pointer, unlike those of get, set and delete, so it
    // needs a record of its own and ppeiaddr is required.
    if (!a && !(a = allocate<PEIActionArgument>(psaf_req)))
        return leave("_cmis_action_argument_pack", OM_MEMORY_INSUFFICIENT);
    *ppeiaddr = a;
    m->t = confirmed(psaf_req) ? kConfirmedAction : kAction;
    m->v.cmisActionRequest = a;
    return leave("_cmis_action_argument_pack",
                 packBase(pobj, psaf_req, &a->baseManagedObjectClass, &a->baseManagedObjectInstance));
}

OM_return_code _cmis_create_argument_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void** ppeiaddr) {
    enter("_cmis_create_argument_pack");
    PEIMSG* m = message(psaf_req);
    if (!m || !psaf_req->preq || !ppeiaddr) return leave("_cmis_create_argument_pack", OM_POINTER_INVALID);
    auto* a = static_cast<PEICreateArgument*>(*ppeiaddr);
    if (!a && !(a = allocate<PEICreateArgument>(psaf_req)))
        return leave("_cmis_create_argument_pack", OM_MEMORY_INSUFFICIENT);
    *ppeiaddr = a;
    // A create is always confirmed.
    m->t = kCreate;
    m->v.cmisCreateRequest = a;
    // A create names a managed object and not a base, so packBase does not fit: there is no scope
    // or filter, and the instance may be absent.
    void* target = nullptr;
    OM_return_code rc = packSub(object(query(pobj, MP_MANAGED_OBJECT_CLASS)), psaf_req, &target);
    if (rc != OM_SUCCESS) return leave("_cmis_create_argument_pack", rc);
    a->managedObjectClass = static_cast<PEIObjectClass*>(target);
    Attr instance = query(pobj, MP_CREATE_OBJECT_INSTANCE);
    if (instance.present) {
        // _create_oi_pack finds the choice itself, so it is given the whole argument and not the
        // address of the choice.
        target = a;
        rc = packSub(object(instance), psaf_req, &target);
    }
    return leave("_cmis_create_argument_pack", rc);
}

OM_return_code _cmis_canget_pack(IMP_OBJECT* pobj, IMP_SAF_REQ* psaf_req, void**) {
    enter("_cmis_canget_pack");
    Attr id = query(pobj, MP_GET_INVOKE_ID);
    // A null request gives the same code as a missing identifier. No message kind is set here; the
    // identifier goes into preq alone.
    if (!id.present || !psaf_req || !psaf_req->preq) return leave("_cmis_canget_pack", OM_NOT_PRESENT);
    psaf_req->preq->cancelGetId = int32(id);
    return leave("_cmis_canget_pack", OM_SUCCESS);
}

}  // extern "C"
