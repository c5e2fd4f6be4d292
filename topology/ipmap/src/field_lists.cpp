// List-valued fields edited element by element: the list is read, a private
// copy of its elements changed and the whole value written back.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fields.h"
#include "vadodebug.h"

namespace {

bool sameElement(const QZwListFieldEntry& e, Fields::ListVal v, int type) {
    if (type == qzwStringField) {
        const char* a = e.un.string_val != nullptr ? e.un.string_val : "";
        const char* b = v.s != nullptr ? v.s : "";
        return strcmp(a, b) == 0;
    }
    return e.un.int_val == v.i;
}

QZwListFieldEntry element(Fields::ListVal v, int type) {
    QZwListFieldEntry e{};
    if (type == qzwStringField)
        e.un.string_val = const_cast<char*>(v.s);
    else
        e.un.int_val = v.i;
    e.selected = 0;
    return e;
}

int lengthOf(const QZwFieldValue* v) {
    return v != nullptr && v->is_list && v->un.list_val != nullptr ? v->un.list_val->count : 0;
}

// Writes value with elems in place of its elements, then puts back what was
// read so that the library frees its own array; the value is freed.
void writeWith(QZwObjectId obj, QZwFieldId id, QZwFieldValue* value, std::vector<QZwListFieldEntry>& elems) {
    QZwListFieldValue* list = value->un.list_val;
    int savedCount = list->count;
    QZwListFieldEntry* savedArray = list->list;
    list->count = static_cast<int>(elems.size());
    list->list = elems.empty() ? nullptr : elems.data();
    if (QZwDbSetFieldValue(obj, id, value) < 0) QZwDebug(__FILE__, __LINE__);
    list->count = savedCount;
    list->list = savedArray;
    QZwDbFreeFieldValue(value);
}

// The list as read, or an empty one of the type when the field has none.
QZwFieldValue* readOrEmpty(QZwObjectId obj, QZwFieldId id, int type) {
    QZwFieldValue* v = Fields::oGetListField(obj, id);
    if (v != nullptr && v->is_list && v->un.list_val != nullptr) return v;
    QZwDbFreeFieldValue(v);
    return Fields::MakeNullValue(type);
}

void unsetWhole(QZwObjectId obj, QZwFieldId id) {
    if (QZwDbUnsetFieldValue(obj, id) != 0) QZwDebug(__FILE__, __LINE__);
}

QZwFieldId resolveOrCreate(Fields::findex i, const char* name, Fields::findex ref, QZwFieldId fid) {
    if (fid != 0) return fid;
    return ref != Fields::null_index ? Fields::GetFid(i, name, ref) : Fields::GetFid(i, name);
}

}  // namespace

QZwFieldValue* Fields::MakeNullValue(int type) {
    // Allocated as the library allocates, so that QZwDbFreeFieldValue frees it.
    QZwFieldValue* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    QZwListFieldValue* l = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    if (v == nullptr || l == nullptr) {
        free(v);
        free(l);
        return nullptr;
    }
    v->is_list = 1;
    v->field_type = type;
    v->un.list_val = l;
    return v;
}

int Fields::IsInList(const QZwFieldValue* list, ListVal v, int type) {
    if (list == nullptr || !list->is_list || list->un.list_val == nullptr) return -1;
    const QZwListFieldValue* l = list->un.list_val;
    for (int k = 0; k < l->count; ++k)
        if (sameElement(l->list[k], v, type)) return k;
    return -1;
}

int Fields::IsInList(QZwObjectId obj, ListVal v, findex i, const char* name, QZwFieldId fid, int type) {
    QZwFieldId id = fid != 0 ? fid : GetFid(i, name);
    if (id == 0) return -1;
    QZwFieldValue* list = oGetListField(obj, id);
    int at = IsInList(list, v, type);
    QZwDbFreeFieldValue(list);
    return at;
}

int Fields::AppendValToList(QZwObjectId obj, ListVal v, findex i, const char* name, findex ref, QZwFieldId fid,
                            int type) {
    QZwFieldId id = resolveOrCreate(i, name, ref, fid);
    if (id == 0) return 0;
    QZwFieldValue* list = readOrEmpty(obj, id, type);
    if (list == nullptr) return 0;
    int n = lengthOf(list);
    if (IsInList(list, v, type) >= 0) {
        QZwDbFreeFieldValue(list);
        return n;
    }
    std::vector<QZwListFieldEntry> elems(list->un.list_val->list, list->un.list_val->list + n);
    elems.push_back(element(v, type));
    writeWith(obj, id, list, elems);
    return n + 1;
}

int Fields::RemoveValFromList(QZwObjectId obj, ListVal v, findex i, const char* name, findex ref, QZwFieldId fid,
                              int type) {
    QZwFieldId id = resolveOrCreate(i, name, ref, fid);
    if (id == 0) return 0;
    QZwFieldValue* list = oGetListField(obj, id);
    int n = lengthOf(list);
    int at = IsInList(list, v, type);
    if (n == 0 || at < 0) {
        QZwDbFreeFieldValue(list);
        return n;
    }
    if (n == 1) {
        QZwDbFreeFieldValue(list);
        unsetWhole(obj, id);
        return 0;
    }
    std::vector<QZwListFieldEntry> elems(list->un.list_val->list, list->un.list_val->list + n);
    elems.erase(elems.begin() + at);
    writeWith(obj, id, list, elems);
    return n - 1;
}

int Fields::InsertNthVal(QZwObjectId obj, int v, int pos, findex i, const char* name, findex ref, QZwFieldId fid) {
    QZwFieldId id = resolveOrCreate(i, name, ref, fid);
    if (id == 0) return 0;
    QZwFieldValue* list = readOrEmpty(obj, id, qzwIntField);
    if (list == nullptr) return 0;
    int n = lengthOf(list);
    std::vector<QZwListFieldEntry> elems(list->un.list_val->list, list->un.list_val->list + n);
    int at = pos < 0 ? 0 : (pos > n ? n : pos);
    elems.insert(elems.begin() + at, element(ListVal(v), qzwIntField));
    writeWith(obj, id, list, elems);
    return n + 1;
}

int Fields::DeleteNthVal(QZwObjectId obj, int pos, findex i, const char* name, QZwFieldId fid) {
    QZwFieldId id = fid != 0 ? fid : GetFid(i, name);
    if (id == 0) return -1;
    QZwFieldValue* list = oGetListField(obj, id);
    int n = lengthOf(list);
    if (pos < 0 || pos >= n) {
        QZwDbFreeFieldValue(list);
        return -1;
    }
    int old = list->un.list_val->list[pos].un.int_val;
    if (n == 1) {
        QZwDbFreeFieldValue(list);
        unsetWhole(obj, id);
        return old;
    }
    std::vector<QZwListFieldEntry> elems(list->un.list_val->list, list->un.list_val->list + n);
    elems.erase(elems.begin() + pos);
    writeWith(obj, id, list, elems);
    return old;
}

int Fields::ChangeNthVal(QZwObjectId obj, int pos, int v, findex i, const char* name, QZwFieldId fid) {
    QZwFieldId id = fid != 0 ? fid : GetFid(i, name);
    if (id == 0) return -1;
    QZwFieldValue* list = oGetListField(obj, id);
    int n = lengthOf(list);
    if (pos < 0 || pos >= n) {
        QZwDbFreeFieldValue(list);
        return -1;
    }
    int old = list->un.list_val->list[pos].un.int_val;
    list->un.list_val->list[pos].un.int_val = v;
    if (QZwDbSetFieldValue(obj, id, list) < 0) QZwDebug(__FILE__, __LINE__);
    QZwDbFreeFieldValue(list);
    return old;
}
