// The om_* entry points. Each checks the handle against the table of live
// objects before reading through it, then calls the slot of the object's
// workspace function table; an address the library does not hold is
// answered with a code.
#include "mpapi_int.h"

namespace {

// Routes calls on object handles to the function table of the workspace that holds the object.
// Every entry point but om_create starts in tableOf, which goes from handle to object to workspace
// to table. A null result means rc already holds the code to return; otherwise the caller gets the
// slot's own result unchanged. om_create has no object to start from, so it takes the table from
// its workspace argument. Only the first handle of a call is resolved here, and any other goes to
// the slot as it came.
OMP_functions* tableOf(OM_object handle, bool need_private, OM_return_code* rc) {
    IMP_OBJECT* o = _mp_handle_obj(handle);
    // A null or freed handle gives OM_POINTER_INVALID in either mode. need_private matters only
    // for other unknown addresses: the same one gives OM_NOT_PRIVATE from om_get and
    // OM_NOT_THE_SERVICES from om_delete.
    if (!o) {
        *rc = !handle || _mp_handle_freed(handle) ? OM_POINTER_INVALID
              : need_private                       ? OM_NOT_PRIVATE
                                                   : OM_NOT_THE_SERVICES;
        return nullptr;
    }
    IMP_WS_TABLE* pws = _mp_obj_ws(o);
    // This must precede the read of pws->functions, so that no table is fetched through a
    // workspace pointer the check rejects.
    if (!_mp_ws_valid(pws)) {
        *rc = OM_NO_SUCH_WORKSPACE;
        return nullptr;
    }
    *rc = OM_SUCCESS;
    return pws->functions;
}

}  // namespace

extern "C" {

OM_return_code om_copy(OM_private_object original, OM_workspace workspace, OM_private_object* copy) {
    OM_return_code rc;
    // The table is that of the workspace holding original; the workspace argument plays no part in
    // choosing it.
    OMP_functions* f = tableOf(original, true, &rc);
    return f ? f->copy(original, workspace, copy) : rc;
}

OM_return_code om_copy_value(OM_private_object source, OM_type source_type,
                             OM_value_position source_value_position,
                             OM_private_object destination, OM_type destination_type,
                             OM_value_position destination_value_position) {
    OM_return_code rc;
    // The source alone picks the table, even if the destination belongs to another workspace.
    OMP_functions* f = tableOf(source, true, &rc);
    return f ? f->copy_value(source, source_type, source_value_position, destination, destination_type,
                             destination_value_position)
             : rc;
}

OM_return_code om_create(OM_object_identifier class_, OM_boolean initialise, OM_workspace workspace,
                         OM_private_object* object) {
    // The workspace is tested first, so a call wrong in both arguments gets OM_NO_SUCH_WORKSPACE,
    // and its function table is read only after both tests.
    if (!_mp_ws_started(workspace)) return OM_NO_SUCH_WORKSPACE;
    if (!object) return OM_POINTER_INVALID;
    return workspace->functions->create(class_, initialise, workspace, object);
}

OM_return_code om_decode(OM_private_object encoding, OM_private_object* original) {
    OM_return_code rc;
    OMP_functions* f = tableOf(encoding, true, &rc);
    if (!f) return rc;
    // A table may leave the decode and encode slots null, which is answered with
    // OM_FUNCTION_DECLINED. The other slots are called without a test, so a table has to fill
    // them.
    return f->decode ? f->decode(encoding, original) : (OM_return_code)OM_FUNCTION_DECLINED;
}

OM_return_code om_delete(OM_object subject) {
    OM_return_code rc;
    // Passes false because the subject is declared as any object, not as a private one;
    // om_instance does the same.
    OMP_functions* f = tableOf(subject, false, &rc);
    return f ? f->delete_(subject) : rc;
}

OM_return_code om_encode(OM_private_object original, OM_object_identifier rules,
                         OM_private_object* encoding) {
    OM_return_code rc;
    OMP_functions* f = tableOf(original, true, &rc);
    // A bad handle is reported before the slot is looked at, so it gets its own code even where
    // encoding is absent.
    if (!f) return rc;
    return f->encode ? f->encode(original, rules, encoding) : (OM_return_code)OM_FUNCTION_DECLINED;
}

OM_return_code om_get(OM_private_object original, OM_exclusions exclusions,
                      OM_type_list included_types, OM_boolean local_strings,
                      OM_value_position initial_value, OM_value_position limiting_value,
                      OM_public_object* copy, OM_value_position* total_number) {
    OM_return_code rc;
    OMP_functions* f = tableOf(original, true, &rc);
    return f ? f->get(original, exclusions, included_types, local_strings, initial_value, limiting_value, copy,
                      total_number)
             : rc;
}

OM_return_code om_instance(OM_object subject, OM_object_identifier class_, OM_boolean* instance) {
    OM_return_code rc;
    OMP_functions* f = tableOf(subject, false, &rc);
    return f ? f->instance(subject, class_, instance) : rc;
}

OM_return_code om_put(OM_private_object destination, OM_modification modification,
                      OM_object source, OM_type_list included_types,
                      OM_value_position initial_value, OM_value_position limiting_value) {
    OM_return_code rc;
    // The source may be a plain descriptor array instead of a handle, so it is not looked up here.
    OMP_functions* f = tableOf(destination, true, &rc);
    return f ? f->put(destination, modification, source, included_types, initial_value, limiting_value) : rc;
}

OM_return_code om_read(OM_private_object subject, OM_type type, OM_value_position value_position,
                       OM_boolean local_string, OM_string_length* string_offset,
                       OM_string* elements) {
    OM_return_code rc;
    OMP_functions* f = tableOf(subject, true, &rc);
    return f ? f->read(subject, type, value_position, local_string, string_offset, elements) : rc;
}

OM_return_code om_remove(OM_private_object subject, OM_type type, OM_value_position initial_value,
                         OM_value_position limiting_value) {
    OM_return_code rc;
    // The positions are not examined here; the slot's answer to an odd range is returned as it is.
    OMP_functions* f = tableOf(subject, true, &rc);
    return f ? f->remove(subject, type, initial_value, limiting_value) : rc;
}

OM_return_code om_write(OM_private_object subject, OM_type type, OM_value_position value_position,
                        OM_syntax syntax, OM_string_length* string_offset, OM_string elements) {
    OM_return_code rc;
    OMP_functions* f = tableOf(subject, true, &rc);
    return f ? f->write(subject, type, value_position, syntax, string_offset, elements) : rc;
}

}  // extern "C"
