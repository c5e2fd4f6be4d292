// The copies of an object's field values that the object keeps so that the
// dialogs, menus, labels and the map API do not ask the object database
// again and again: reads from the caches or afresh, writes through the object
// that keep the caches right, and the capability update that tells the
// applications.
#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Field.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "objdialogs/FieldBinding.h"
#include "qzwdb.h"
#include "qzwmaprecords.h"
#include "registration/App.h"
#include "../map/MapInternal.h"

using namespace mapmodel;

namespace {

// Takes the address of the pointer so that it can be reset; freeing an already empty cache is then
// harmless.
void freeValue(QZwFieldValue** v) {
    if (*v != nullptr) QZwDbFreeFieldValue(*v);
    *v = nullptr;
}

void freeList(QZwFieldBindList** l) {
    if (*l != nullptr) QZwDbFreeFieldBindList(*l);
    *l = nullptr;
}

// A new copy of a scalar string value's text; null for anything else.
char* textOf(const QZwFieldValue* v) {
    // The result comes from copyString and has to be released with deleteString, not with free.
    if (v == nullptr || v->is_list || v->field_type != qzwStringField || v->un.string_val == nullptr) return nullptr;
    return copyString(v->un.string_val);
}

// Replaces a cached text by a copy of a text the library handed out, which is
// freed here.
void adoptText(char** cache, char* fromLibrary) {
    // Two kinds of memory meet here: the cache is released with deleteString, the library's text
    // with free. Texts handed out from this cache earlier are no longer valid afterwards.
    deleteString(*cache);
    *cache = copyString(fromLibrary);
    free(fromLibrary);
}

// Two values are the same when field type, list flag and contents agree.
bool sameValue(const QZwFieldValue* a, const QZwFieldValue* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->field_type != b->field_type || (a->is_list != 0) != (b->is_list != 0)) return false;
    auto sameScalar = [](int type, const auto& x, const auto& y) {
        if (type == qzwStringField) {
            const char* s = x.string_val;
            const char* t = y.string_val;
            // A missing text equals only another missing text: null and "" count as different.
            return (s == nullptr || t == nullptr) ? s == t : strcmp(s, t) == 0;
        }
        return x.int_val == y.int_val;
    };
    if (!a->is_list) return sameScalar(a->field_type, a->un, b->un);
    const QZwListFieldValue* x = a->un.list_val;
    const QZwListFieldValue* y = b->un.list_val;
    // A missing list counts as empty. Lists are compared position by position, so 1, 2 and 2, 1
    // are different values.
    int nx = x != nullptr ? x->count : 0;
    int ny = y != nullptr ? y->count : 0;
    if (nx != ny) return false;
    for (int i = 0; i < nx; ++i)
        if (!sameScalar(a->field_type, x->list[i].un, y->list[i].un)) return false;
    return true;
}

// The comparison runs on temporary library values, which are freed before returning; the bindings
// themselves are not changed.
bool sameBinding(const FieldBinding* a, const FieldBinding* b) {
    QZwFieldValue* x = a->toQZwFieldValue();
    QZwFieldValue* y = b->toQZwFieldValue();
    bool same = sameValue(x, y);
    freeValue(&x);
    freeValue(&y);
    return same;
}

}  // namespace

// ---- flags of the fields ---------------------------------------------------------------

namespace {

// The field's flags as the atlas's field cache knows them; -1 when the cache
// does not know the field.
long fieldFlags(Map* map, QZwFieldId id) {
    Atlas* atlas = map != nullptr ? map->atlas() : nullptr;
    Field* field = atlas != nullptr ? atlas->getField(id) : nullptr;
    return field != nullptr ? static_cast<long>(field->flags()) : -1;
}

// Returns 0 without an atlas, as hostnameId does. Code that compares a field id with the result
// has to rule out 0 first.
QZwFieldId selectionNameId(Map* map) {
    return map != nullptr && map->atlas() != nullptr ? map->atlas()->selectionNameField() : 0;
}

QZwFieldId hostnameId(Map* map) {
    return map != nullptr && map->atlas() != nullptr ? map->atlas()->ipHostnameField() : 0;
}

}  // namespace

// ---- reads --------------------------------------------------------------------------------

void MapObject::flushFieldCache() {
    // All the pointers that the read methods returned earlier lead into these caches and are
    // invalid after this call.
    deleteString(selectionNameCache);
    deleteString(hostnameCache);
    selectionNameCache = hostnameCache = nullptr;
    freeValue(&fieldValueCache);
    freeList(&allFields);
    freeList(&nameFields);
    freeList(&capabilityFields);
}

// Flushes first, so that the texts and partial lists derived from the old values go with them.
// After a failure all the caches are empty.
int MapObject::loadAllFields() {
    flushFieldCache();
    if (record_ == nullptr || map_ == nullptr) return -1;
    allFields = _QZwDbGetFieldValues(map_->snapshotTime(), record_->objectId);
    return allFields != nullptr ? 0 : -1;
}

// The object is marked as modified only after a successful load.
int MapObject::reloadAllFields(bool markModified) {
    if (loadAllFields() < 0) return -1;
    if (markModified) setModified();
    return 0;
}

// With cached false the database is asked and the cached text replaced; with cached true the text
// is taken from allFields, which is loaded if needed. The returned text belongs to the object and
// lasts until the next fresh read, update or flush.
const char* MapObject::selectionName(bool cached) {
    if (record_ == nullptr || map_ == nullptr) return nullptr;
    if (!cached) {
        adoptText(&selectionNameCache, _QZwDbObjectIdToSelectionName(map_->snapshotTime(), record_->objectId));
    } else if (selectionNameCache == nullptr) {
        // The load flushes the other caches too, which cannot lose a name here because the cached
        // name is null on this path.
        if (allFields == nullptr && loadAllFields() < 0) return nullptr;
        selectionNameCache = textOf(findBoundValue(allFields, selectionNameId(map_)));
    }
    return selectionNameCache;
}

// Works like selectionName, with the atlas's IP hostname field as the source of the cached text.
// Null can mean a failed read or an object without a hostname.
const char* MapObject::hostname(bool cached) {
    if (record_ == nullptr || map_ == nullptr) return nullptr;
    if (!cached) {
        adoptText(&hostnameCache, _QZwDbObjectIdToHostname(map_->snapshotTime(), record_->objectId));
    } else if (hostnameCache == nullptr) {
        if (allFields == nullptr && loadAllFields() < 0) return nullptr;
        hostnameCache = textOf(findBoundValue(allFields, hostnameId(map_)));
    }
    return hostnameCache;
}

// There is a single slot for the result, so each completed read frees the value returned before:
// after fieldValue(a) and then fieldValue(b), the first pointer is no longer valid. Callers that
// need two values at once have to copy one.
QZwFieldValue* MapObject::fieldValue(QZwFieldId fieldId, bool cached) {
    if (record_ == nullptr || map_ == nullptr) return nullptr;
    if (cached) {
        if (allFields == nullptr && loadAllFields() < 0) return nullptr;
        QZwFieldValue* held = findBoundValue(allFields, fieldId);
        // A copy, because the slot is freed separately and must not share memory with allFields.
        QZwFieldValue* copy = held != nullptr ? _QZwDbCopyFieldValue(held) : nullptr;
        freeValue(&fieldValueCache);
        fieldValueCache = copy;
    } else {
        QZwFieldValue* read = _QZwDbGetFieldValue(map_->snapshotTime(), record_->objectId, fieldId);
        freeValue(&fieldValueCache);
        fieldValueCache = read;
    }
    return fieldValueCache;
}

QZwFieldBindList* MapObject::fieldValues(bool cached) {
    // The result of the load need not be tested: after a failure allFields is null, and that is
    // what the caller gets.
    if (!cached || allFields == nullptr) loadAllFields();
    return allFields;
}

// A fresh read replaces only the name list and leaves allFields as it is. The cached way filters
// allFields by the name flag once and keeps the result for later calls.
QZwFieldBindList* MapObject::nameFieldValues(bool cached) {
    if (record_ == nullptr || map_ == nullptr) return nullptr;
    if (!cached) {
        QZwFieldBindList* read = _QZwDbGetNameFieldValues(map_->snapshotTime(), record_->objectId);
        freeList(&nameFields);
        nameFields = read;
    } else if (nameFields == nullptr) {
        if (allFields == nullptr && loadAllFields() < 0) return nullptr;
        nameFields = getCachedFieldList(QZW_NAME_FIELD);
    }
    return nameFields;
}

QZwFieldBindList* MapObject::capabilityFieldValues(bool cached) {
    if (record_ == nullptr || map_ == nullptr) return nullptr;
    QZwFieldBindList* result = nullptr;
    if (cached) {
        // Returned before the shared code at the end, which would free this very list.
        if (capabilityFields != nullptr) return capabilityFields;
        if (allFields == nullptr && loadAllFields() < 0) return nullptr;
        result = getCachedFieldList(QZW_CAPABILITY_FIELD);
    } else {
        result = _QZwDbGetCapabilityFieldValues(map_->snapshotTime(), record_->objectId);
    }
    // A failed fresh read also comes through here and leaves the cache null, so old capabilities
    // are not kept as if they were current.
    freeList(&capabilityFields);
    capabilityFields = result;
    return capabilityFields;
}

// Looks only at what is already loaded and returns a pointer into allFields: the caller must not
// free it, and a flush or reload ends its life.
QZwFieldValue* MapObject::cachedFieldValue(QZwFieldId fieldId) { return findBoundValue(allFields, fieldId); }

// Works in two passes, first counting the fields with one of the flags and then copying them. The
// caller owns the returned list.
QZwFieldBindList* MapObject::getCachedFieldList(unsigned int flagMask) {
    if (allFields == nullptr) return nullptr;
    int n = 0;
    for (int i = 0; i < allFields->count; ++i) {
        long flags = fieldFlags(map_, allFields->fields[i].field_id);
        // Fields unknown to the atlas have flags -1 and are not counted; the second pass skips
        // them as well.
        if (flags >= 0 && (static_cast<unsigned long>(flags) & flagMask) != 0) ++n;
    }
    // Library records: the library's free calls release them.
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (list == nullptr) return nullptr;
    // No matching field gives an empty list, while null means failure. The callers cache the empty
    // list, so the next cached read does not filter again.
    if (n == 0) return list;
    list->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldBinding)));
    if (list->fields == nullptr) {
        free(list);
        return nullptr;
    }
    // The second bound keeps the copies within the n entries that were allocated.
    for (int i = 0; i < allFields->count && list->count < n; ++i) {
        const QZwFieldBinding& b = allFields->fields[i];
        long flags = fieldFlags(map_, b.field_id);
        if (flags < 0) {
            debugMessage("MapObject::getCachedFieldList: Field not found.\n");
            continue;
        }
        if ((static_cast<unsigned long>(flags) & flagMask) == 0) continue;
        QZwFieldBinding& into = list->fields[list->count];
        into.field_id = b.field_id;
        into.field_val = b.field_val != nullptr ? _QZwDbCopyFieldValue(b.field_val) : nullptr;
        // The count has not been raised for this entry yet. If the third copy fails, the list says
        // 2 and the library frees exactly the two finished entries.
        if (b.field_val != nullptr && into.field_val == nullptr) {
            QZwDbFreeFieldBindList(list);
            return nullptr;
        }
        ++list->count;
    }
    return list;
}

// ---- writes -------------------------------------------------------------------------------

int MapObject::setSelectionName(const char* name) {
    // A map with a snapshot time other than 0 shows stored values and refuses writes; the other
    // setters apply the same test.
    if (record_ == nullptr || map_ == nullptr || map_->snapshotTime() != 0) return -1;
    // The database goes first, and the caches follow only when it has accepted the name.
    if (QZwDbSetSelectionName(record_->objectId, name) < 0) return -1;
    QZwFieldValue value{};
    value.is_list = 0;
    value.field_type = qzwStringField;
    // The cast is needed because the union member is not const. The value just borrows the text;
    // the caches store copies.
    value.un.string_val = const_cast<char*>(name);
    value.modified = 0;
    updateCachedField(selectionNameId(map_), &value);
    return 0;
}

// Writes one field and, after success, puts the value into the caches that are loaded, so no
// reload is needed. The database's result goes back to the caller.
int MapObject::setFieldValue(QZwFieldId fieldId, QZwFieldValue* value) {
    if (record_ == nullptr || map_ == nullptr || map_->snapshotTime() != 0) return -1;
    if (value == nullptr) {
        debugMessage("MapObject::setFieldValue: No field value.\n");
        return -1;
    }
    int result = QZwDbSetFieldValue(record_->objectId, fieldId, value);
    if (result == 0) updateCachedField(fieldId, value);
    return result;
}

int MapObject::setFieldValues(QZwFieldBindList* values) {
    if (record_ == nullptr || map_ == nullptr || map_->snapshotTime() != 0) return -1;
    if (values == nullptr) {
        debugMessage("MapObject::setFieldValues: No field values.\n");
        return -1;
    }
    // Instead of being updated value by value, the caches are emptied and the next cached read
    // loads them again. The list passed in must therefore not be one of the object's own cached
    // lists, which this call frees.
    flushFieldCache();
    // A string field the operator never filled carries no text, and the
    // database refuses a single string without one, and with it the whole
    // write: such bindings hold no value and are left out.
    std::vector<QZwFieldBinding> kept;
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldValue* v = values->fields[i].field_val;
        // Only a null text is left out. An empty string is a value and is written, so a field can
        // still be blanked.
        if (v != nullptr && !v->is_list && v->field_type == qzwStringField && v->un.string_val == nullptr) continue;
        kept.push_back(values->fields[i]);
    }
    if (static_cast<int>(kept.size()) == values->count) return QZwDbSetFieldValues(record_->objectId, values);
    // A borrowed view: the bindings are copied into the vector but still point at the caller's
    // values, so there is nothing to free. With three bindings, one of them without text, the list
    // carries a count of 2.
    QZwFieldBindList filled{static_cast<int>(kept.size()), kept.empty() ? nullptr : kept.data()};
    return QZwDbSetFieldValues(record_->objectId, &filled);
}

namespace {

// Stores a copy of the value in the list's binding of the field, or appends
// one; the list stays as it was when memory runs out.
void putValue(QZwFieldBindList* list, QZwFieldId fieldId, const QZwFieldValue* value, bool append) {
    for (int i = 0; i < list->count; ++i) {
        QZwFieldBinding& b = list->fields[i];
        if (b.field_id != fieldId) continue;
        QZwFieldValue* copy = _QZwDbCopyFieldValue(value);
        if (copy == nullptr) return;
        // The copy was made before the old value is freed, so the value passed in may even be the
        // one held here.
        if (b.field_val != nullptr) QZwDbFreeFieldValue(b.field_val);
        b.field_val = copy;
        return;
    }
    // Without append the value only replaces an existing binding, which keeps fields of other
    // kinds out of the name and capability lists.
    if (!append) return;
    QZwFieldValue* copy = _QZwDbCopyFieldValue(value);
    if (copy == nullptr) return;
    // The result goes into its own variable because a failed realloc leaves the old array valid
    // and still in use. With a count of 3 there is room for four bindings afterwards, and the new
    // one goes to index 3.
    auto* grown = static_cast<QZwFieldBinding*>(
        realloc(list->fields, static_cast<size_t>(list->count + 1) * sizeof(QZwFieldBinding)));
    if (grown == nullptr) {
        QZwDbFreeFieldValue(copy);
        return;
    }
    list->fields = grown;
    list->fields[list->count].field_id = fieldId;
    list->fields[list->count].field_val = copy;
    ++list->count;
}

}  // namespace

// Touches only the lists that are loaded; an empty one is filled by a later read. The value is
// copied each time, so it stays the caller's.
void MapObject::updateCachedField(QZwFieldId fieldId, QZwFieldValue* value) {
    if (value == nullptr) return;
    // The test for 0 is needed because hostnameId gives 0 without an atlas, and a field id of 0
    // would otherwise match it.
    if (fieldId != 0 && fieldId == hostnameId(map_)) {
        deleteString(hostnameCache);
        hostnameCache = textOf(value);
    }
    if (fieldId != 0 && fieldId == selectionNameId(map_)) {
        deleteString(selectionNameCache);
        selectionNameCache = textOf(value);
    }
    long flags = fieldFlags(map_, fieldId);
    // An unknown field has flags -1, which as an unsigned number has every bit set and would match
    // any mask, so the sign is tested first.
    auto has = [flags](unsigned int mask) { return flags >= 0 && (static_cast<unsigned long>(flags) & mask) != 0; };
    // The full list takes any field, while the two lists below gain a new binding only if the
    // field carries their flag.
    if (allFields != nullptr) putValue(allFields, fieldId, value, true);
    if (nameFields != nullptr) putValue(nameFields, fieldId, value, has(QZW_NAME_FIELD));
    if (capabilityFields != nullptr) putValue(capabilityFields, fieldId, value, has(QZW_CAPABILITY_FIELD));
}

// ---- capabilities ---------------------------------------------------------------------------

int MapObject::setCapabilityFieldValues(QZwFieldBindList* values) {
    // Writes only what differs. The incoming values are compared with the present ones, equal ones
    // are dropped, and the rest is written, merged into the cached capabilities and announced. If
    // two values come in and one is unchanged, a single one reaches the database.
    if (record_ == nullptr || map_ == nullptr || map_->snapshotTime() != 0) return -1;
    FieldBindList incoming(values);
    // Read afresh, so that the comparison is with the database and not with an older cached list.
    FieldBindList current(capabilityFieldValues(false));
    {
        FieldBindListIter it(&current);
        for (FieldBinding* b = it++; b != nullptr; b = it++) {
            FieldBinding* same = incoming.findBinding(b->fieldId());
            if (same == nullptr || !sameBinding(b, same)) continue;
            // Removing is safe during the loop because the iterator runs over the current list,
            // not the incoming one. The binding taken out is deleted separately.
            incoming.remove(b->fieldId());
            delete same;
        }
    }
    // Nothing new means no write, no mark on the object and no message.
    if (incoming.size() == 0) return 0;
    QZwFieldBindList* changed = incoming.toBindList();
    int result = changed != nullptr ? setFieldValues(changed) : -1;
    FieldBindList::freeBindList(changed);
    {
        // Marked before the merge, so that the cached list shows which capabilities are new until
        // sendCapabilityChangedEvent resets the marks.
        FieldBindListIter it(&incoming);
        for (FieldBinding* b = it++; b != nullptr; b = it++)
            if (b->value() != nullptr) b->value()->setModified(true);
    }
    current.merge(&incoming, true, false);
    // setFieldValues may have returned before its flush or after it; freeList copes with a list
    // that is already gone.
    freeList(&capabilityFields);
    capabilityFields = current.toBindList();
    setCapabilityChanged();
    // Inside a batch its end announces every marked object.
    if (!map_->isBatchMode()) sendCapabilityChangedEvent();
    return result;
}

void MapObject::sendCapabilityChangedEvent() {
    // With no interested application the object keeps its marks, as it does when the list cannot
    // be built.
    if (!interested(28)) return;
    MapObjectList one;
    one.insert(this);
    QZwObjectList* list = createObjectInfoList(&one, 0, 0, 1);
    if (list == nullptr) return;
    forEachInterestedApp(28, [&](App* app) { app->sendConfirmCapabilityChange(list); });
    // The marks are reset only after the applications have been told, since they show which values
    // changed. A later change then starts with none set.
    if (capabilityFields != nullptr)
        for (int i = 0; i < capabilityFields->count; ++i)
            if (capabilityFields->fields[i].field_val != nullptr) capabilityFields->fields[i].field_val->modified = 0;
    clearCapabilityChanged();
    // Unhooked first, so that QZwFreeObjectList releases the records without the field values they
    // point to.
    for (int i = 0; i < list->count; ++i) list->objects[i].field_values = nullptr;
    QZwFreeObjectList(list);
}
