// The init methods of the COMMON package (the context's and extension's
// defaults, the error classes' time of making) and the library error's
// validation.
#include <ctime>

#include "mpapi_int.h"
#include "xmp_saf.h"

namespace {

// The CMIS package's multiple-reply class, {1 2 826 0 1050 1 2 2041}.
const OM_uint8 kMultipleReply[10] = IMP_PKG_CLASS_OID(2, 2041);

template <class T>
void setDefault(IMP_OBJECT* o, OM_type t, T value) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(o, t, &index, &present, &slot) != OM_SUCCESS) return;
    *static_cast<T*>(slot) = value;
    _mp_attr_set_present(o, index, OM_TRUE);
}

OM_return_code errorInit(IMP_OBJECT* o, const char* name) {
    MPT_ENTRY(LEVEL_OBJ, name);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_hidden_type_query(o, IMP_ERR_TIME, &index, &present, &slot) == OM_SUCCESS) {
        *static_cast<time_t*>(slot) = time(nullptr);
        _mp_attr_set_present(o, index, OM_TRUE);
    }
    MPT_RC(LEVEL_OBJ, name, OM_SUCCESS);
    return OM_SUCCESS;
}

}  // namespace

extern "C" {

OM_return_code _comn_context_init(IMP_OBJECT* pobj) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_context_init");
    setDefault<OM_sint32>(pobj, MP_MODE, MP_T_CONFIRMED);
    setDefault<OM_sint32>(pobj, MP_PRIORITY, MP_T_MEDIUM);
    setDefault<OM_boolean>(pobj, MP_ASYNCHRONOUS, OM_FALSE);
    MPT_RC(LEVEL_OBJ, "_comn_context_init", OM_SUCCESS);
    return OM_SUCCESS;
}

OM_return_code _comn_extension_init(IMP_OBJECT* pobj) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_extension_init");
    setDefault<OM_boolean>(pobj, MP_CRITICAL, OM_FALSE);
    MPT_RC(LEVEL_OBJ, "_comn_extension_init", OM_SUCCESS);
    return OM_SUCCESS;
}

OM_return_code _comn_commerr_init(IMP_OBJECT* pobj) { return errorInit(pobj, "_comn_commerr_init"); }
OM_return_code _comn_liberr_init(IMP_OBJECT* pobj) { return errorInit(pobj, "_comn_liberr_init"); }
OM_return_code _comn_syserr_init(IMP_OBJECT* pobj) { return errorInit(pobj, "_comn_syserr_init"); }

OM_boolean _comn_liberr_validation(IMP_OBJECT* pobj) {
    MPT_ENTRY(LEVEL_OBJ, "_comn_liberr_validation");
    OM_boolean valid = OM_TRUE;
    if (!(*mpapi::validatedWord(pobj) & IMP_VALIDATED_BIT)) {
        OM_uint32 pi = 0, pp = 0, ai = 0, ap = 0;
        void* problem = nullptr;
        void* param = nullptr;
        _mp_hidden_type_query(pobj, MP_PROBLEM, &pi, &pp, &problem);
        _mp_hidden_type_query(pobj, MP_PARAMETER, &ai, &ap, &param);
        if (param && ap) {
            OM_sint32 p = problem ? *static_cast<OM_sint32*>(problem) : 0;
            const auto* d = static_cast<const OM_descriptor*>(param);
            valid = OM_FALSE;
            if ((p == 1017 || p == 1018) && mpapi::syntaxNumber(d->syntax) == OM_S_OBJECT && d->value.object.object) {
                IMP_OBJECT* sub = mpapi::recordOf(d->value.object.object);
                const OM_object_identifier mr{10, const_cast<OM_uint8*>(kMultipleReply)};
                valid = sub->pri.pce && _mp_oid_match(&sub->pri.pce->subclass, &mr) ? OM_TRUE : OM_FALSE;
            }
        }
    }
    MPT(LEVEL_OBJ, DEBUG_EXIT, "_comn_liberr_validation", 1, DT_BOOLEAN, valid, 0, 0, 0, 0);
    return valid;
}

}  // extern "C"
