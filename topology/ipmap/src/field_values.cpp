// One field of one object read, written or unset at once, and the pending
// bind list that collects several values for one write or one search.
#include <cstdarg>
#include <cstdlib>

#include "Fields.h"
#include "vadodebug.h"

namespace {

QZwFieldId resolve(Fields::findex i, const char* name, QZwFieldId fid) {
    return fid != 0 ? fid : Fields::GetFid(i, name);
}

}  // namespace

void Fields::FreeFBLDynamicStrings() {
    for (int i = 0; i < fbl.count; ++i)
        if (!fv[i].is_list && fv[i].field_type == qzwStringField) {
            free(fv[i].un.string_val);
            fv[i].un.string_val = nullptr;
        }
    FreeFBL();
}

int Fields::setField(findex i, const char* name, findex ref, int type, QZwFieldId fid) {
    // The list has one slot per known field and no more; a caller that adds
    // a 47th value loses it rather than anything beyond the array.
    if (fbl.count >= FBL_CAPACITY) {
        Dbg(__FILE__, __LINE__, "Fields::setField", "Field bind list full; value not added.", 2);
        return -1;
    }
    QZwFieldId id = fid != 0 ? fid : (ref != null_index ? GetFid(i, name, ref) : GetFid(i, name));
    if (id == 0) return -1;
    int n = fbl.count++;
    fb[n].field_id = id;
    fb[n].field_val = &fv[n];
    fv[n].is_list = 0;
    fv[n].field_type = type;
    fv[n].modified = 0;
    return 0;
}

// The value goes into the next slot before setField claims it: a refused
// binding leaves the slot free for the next caller.
int Fields::SetIntField(int v, findex i, const char* name, findex ref, QZwFieldId fid) {
    if (fbl.count < FBL_CAPACITY) fv[fbl.count].un.int_val = v;
    return setField(i, name, ref, qzwIntField, fid);
}

int Fields::SetBoolField(int v, findex i, const char* name, findex ref, QZwFieldId fid) {
    if (fbl.count < FBL_CAPACITY) fv[fbl.count].un.bool_val = v != 0;
    return setField(i, name, ref, qzwBooleanField, fid);
}

int Fields::SetStringField(char* v, findex i, const char* name, findex ref, QZwFieldId fid) {
    if (fbl.count < FBL_CAPACITY) fv[fbl.count].un.string_val = v;
    return setField(i, name, ref, qzwStringField, fid);
}

int Fields::SetEnumField(int v, findex i, const char* name, findex ref, QZwFieldId fid) {
    if (fbl.count < FBL_CAPACITY) fv[fbl.count].un.enum_val = v;
    return setField(i, name, ref, qzwEnumField, fid);
}

int Fields::oUpdateFields(QZwObjectId obj) {
    int rc = _QZwDbSetFieldValues(0, obj, &fbl);
    if (rc < 0) QZwDebug(__FILE__, __LINE__);
    return rc;
}

QZwObjectIdList* Fields::SearchForObjects(int n, ...) {
    InitFBL();
    if (n < 0 || n > FBL_CAPACITY) return nullptr;
    va_list ap;
    va_start(ap, n);
    for (int k = 0; k < n; ++k) {
        findex i = static_cast<findex>(va_arg(ap, int));
        QZwFieldId id = lookupId(i);
        if (id == 0) {
            va_end(ap);
            FreeFBL();
            return nullptr;
        }
        QZwFieldInfo* info = QZwDbGetFieldInfo(id);
        int type = info != nullptr ? info->field_type : 0;
        QZwDbFreeFieldInfo(info);
        fb[k].field_id = id;
        fb[k].field_val = &fv[k];
        fv[k].is_list = 0;
        fv[k].field_type = type;
        switch (type) {
        case qzwIntField: fv[k].un.int_val = va_arg(ap, int); break;
        case qzwBooleanField: fv[k].un.bool_val = va_arg(ap, int); break;
        case qzwStringField: fv[k].un.string_val = const_cast<char*>(va_arg(ap, const char*)); break;
        case qzwEnumField: fv[k].un.enum_val = va_arg(ap, int); break;
        default:
            va_end(ap);
            Dbg(__FILE__, __LINE__, "Fields::SearchForObjects", "Unknown field type.", 4);
            FreeFBL();
            return nullptr;
        }
    }
    va_end(ap);
    fbl.count = n;
    QZwObjectIdList* found = QZwDbListObjectsByFieldValues(&fbl);
    if (found == nullptr) QZwDebug(__FILE__, __LINE__);
    FreeFBL();
    return found;
}

int Fields::oGetIntField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    int v = QZwDbGetFieldIntegerValue(obj, resolve(i, name, fid));
    if (v == -1) QZwDebugNF(__FILE__, __LINE__);
    return v;
}

int Fields::oGetEnumField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    int v = QZwDbGetFieldEnumByValue(obj, resolve(i, name, fid));
    if (v == -1) QZwDebugNF(__FILE__, __LINE__);
    return v;
}

int Fields::oGetBoolField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    int v = QZwDbGetFieldBooleanValue(obj, resolve(i, name, fid));
    if (v < 0) QZwDebugNF(__FILE__, __LINE__);
    return v > 0 ? 1 : 0;
}

char* Fields::oGetStringField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    char* v = QZwDbGetFieldStringValue(obj, resolve(i, name, fid));
    if (v == nullptr) QZwDebugNF(__FILE__, __LINE__);
    return v;
}

QZwFieldValue* Fields::oGetListField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    QZwFieldValue* v = QZwDbGetFieldValue(obj, resolve(i, name, fid));
    if (v == nullptr) QZwDebugNF(__FILE__, __LINE__);
    return v;
}

int Fields::GetListLength(QZwObjectId obj, findex i, const char* name) {
    QZwFieldId id = GetFid(i, name);
    if (id == 0) return 0;
    QZwFieldValue* v = oGetListField(obj, id);
    int n = v != nullptr && v->is_list && v->un.list_val != nullptr ? v->un.list_val->count : 0;
    QZwDbFreeFieldValue(v);
    return n;
}

void Fields::oSetIntFieldI(QZwObjectId obj, int v, findex i, const char* name, findex ref) {
    if (QZwDbSetFieldIntegerValue(obj, GetFid(i, name, ref), v) < 0) QZwDebug(__FILE__, __LINE__);
}

void Fields::oSetBoolFieldI(QZwObjectId obj, int v, findex i, const char* name, findex ref) {
    if (QZwDbSetFieldBooleanValue(obj, GetFid(i, name, ref), v) < 0) QZwDebug(__FILE__, __LINE__);
}

void Fields::oSetEnumFieldI(QZwObjectId obj, int v, findex i, const char* name, findex ref) {
    if (QZwDbSetFieldEnumByValue(obj, GetFid(i, name, ref), v) < 0) QZwDebug(__FILE__, __LINE__);
}

void Fields::oSetStringFieldI(QZwObjectId obj, const char* v, findex i, const char* name, findex ref) {
    if (QZwDbSetFieldStringValue(obj, GetFid(i, name, ref), v) < 0) QZwDebug(__FILE__, __LINE__);
}

void Fields::oUnsetField(QZwObjectId obj, findex i, const char* name, QZwFieldId fid) {
    if (QZwDbUnsetFieldValue(obj, resolve(i, name, fid)) != 0) QZwDebugNF(__FILE__, __LINE__);
}

void Fields::copyField(const char* name, findex i, QZwObjectId from, QZwObjectId to) {
    QZwFieldId id = GetFid(i, name);
    if (id == 0) return;
    QZwFieldValue* v = QZwDbGetFieldValue(from, id);
    if (v == nullptr) {
        QZwDebugNF(__FILE__, __LINE__);
        return;
    }
    if (QZwDbSetFieldValue(to, id, v) < 0) QZwDebug(__FILE__, __LINE__);
    QZwDbFreeFieldValue(v);
}

void Fields::transferField(const char* name, findex i, QZwObjectId from, QZwObjectId to) {
    QZwFieldId id = GetFid(i, name);
    if (id == 0) return;
    QZwFieldValue* v = QZwDbGetFieldValue(from, id);
    if (v == nullptr) {
        QZwDebugNF(__FILE__, __LINE__);
        return;
    }
    if (QZwDbUnsetFieldValue(from, id) != 0) QZwDebug(__FILE__, __LINE__);
    if (QZwDbSetFieldValue(to, id, v) < 0) QZwDebug(__FILE__, __LINE__);
    QZwDbFreeFieldValue(v);
}
