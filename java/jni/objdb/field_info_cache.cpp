/*
 * Keeps field descriptions and enum constants in two hash tables keyed by field id, so that
 * repeated questions do not go back to the database. OpenFieldInfoCache must run first; until
 * then, and after CloseFieldInfoCache, the lookup functions return null. Field descriptions are
 * loaded up front and topped up on a miss, enum constants only on demand. Looked-up pointers
 * belong to the cache and end with it, whereas GetFieldList hands out a separate copy.
 */
#include "field_info_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "qzutil.h"

namespace {

const void* keyOf(QZwFieldId id) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(id)); }

QZwdbFieldInfoHashtable* s_pQZwdbFieldInfoHashtable = nullptr;
QZwdbEnumConstantsHashtable* s_pQZwdbEnumConstantsHashtable = nullptr;

}  // namespace

QZwdbFieldInfoHashtable::QZwdbFieldInfoHashtable() : _Hash(50, 3, 3, 0.333f) {
    QZwFieldList* list = QZwDbListFields(0);
    if (list == nullptr) return;
    for (int i = 0; i < list->count; ++i) {
        // Each entry is copied because the database list is freed as a whole below, while the
        // table frees its entries one by one.
        QZwFieldInfo* copy = CopyFieldInfo(&list->field_list[i]);
        if (copy != nullptr) Insert(copy->field_id, copy);
    }
    QZwDbFreeFieldList(list);
}

QZwdbFieldInfoHashtable::~QZwdbFieldInfoHashtable() {
    {
        // The inner block ends the iterator before the base class destructor takes the table
        // apart.
        _HashIter it(this);
        for (_HashItem* item = it(); item != nullptr; item = ++it)
            QZwDbFreeFieldInfo(static_cast<QZwFieldInfo*>(item->data()));
    }
}

QZwFieldInfo* QZwdbFieldInfoHashtable::CopyFieldInfo(const QZwFieldInfo* source) {
    if (source == nullptr) return nullptr;
    auto* copy = static_cast<QZwFieldInfo*>(malloc(sizeof(QZwFieldInfo)));
    if (copy == nullptr) return nullptr;
    CopyFieldInfo(copy, source);
    return copy;
}

void QZwdbFieldInfoHashtable::CopyFieldInfo(QZwFieldInfo* target, const QZwFieldInfo* source) {
    target->field_id = source->field_id;
    // The name is duplicated, so source and copy can be freed independently.
    target->field_name = strdup_new(source->field_name);
    target->field_type = source->field_type;
    target->field_flags = source->field_flags;
}

// Takes ownership of info in every case. If the id is already present the earlier entry stays and
// info is freed, so callers must go on with the returned pointer, not the one they passed in.
QZwFieldInfo* QZwdbFieldInfoHashtable::Insert(QZwFieldId id, QZwFieldInfo* info) {
    _HashItem* item = insert(keyOf(id), info);
    if (item == nullptr) {
        QZwDbFreeFieldInfo(info);
        return nullptr;
    }
    auto* kept = static_cast<QZwFieldInfo*>(item->data());
    if (kept != info) QZwDbFreeFieldInfo(info);
    return kept;
}

// A miss asks the database and stores a copy. A failed lookup is not remembered, so the next call
// for that id asks again.
QZwFieldInfo* QZwdbFieldInfoHashtable::GetFieldInfo(QZwFieldId id) {
    if (_HashItem* item = find(keyOf(id))) return static_cast<QZwFieldInfo*>(item->data());
    QZwFieldInfo* fromDb = QZwDbGetFieldInfo(id);
    if (fromDb == nullptr) {
        fprintf(stderr, "QZwDbGetFieldInfo call failed for field %d", static_cast<int>(id));
        return nullptr;
    }
    QZwFieldInfo* copy = CopyFieldInfo(fromDb);
    QZwDbFreeFieldInfo(fromDb);
    return copy != nullptr ? Insert(copy->field_id, copy) : nullptr;
}

// Builds a list with its own name strings, which stays valid after the cache is closed; the caller
// has to free it.
QZwFieldList* QZwdbFieldInfoHashtable::GetFieldList() {
    auto* list = static_cast<QZwFieldList*>(calloc(1, sizeof(QZwFieldList)));
    if (list == nullptr) return nullptr;
    int n = size();
    // At least one element is requested, so that a null here means lack of memory and not an empty
    // table.
    list->field_list = static_cast<QZwFieldInfo*>(calloc(n > 0 ? n : 1, sizeof(QZwFieldInfo)));
    if (list->field_list == nullptr) {
        free(list);
        return nullptr;
    }
    _HashIter it(this);
    for (_HashItem* item = it(); item != nullptr && list->count < n; item = ++it)
        CopyFieldInfo(&list->field_list[list->count++], static_cast<QZwFieldInfo*>(item->data()));
    return list;
}

QZwdbEnumConstantsHashtable::QZwdbEnumConstantsHashtable() : _Hash(50, 3, 3, 0.333f) {}

QZwdbEnumConstantsHashtable::~QZwdbEnumConstantsHashtable() {
    {
        _HashIter it(this);
        for (_HashItem* item = it(); item != nullptr; item = ++it)
            QZwDbFreeEnumConstants(static_cast<QZwEnumConstants*>(item->data()));
    }
}

// Follows the same ownership rule as the field table: constants is either kept or freed here.
QZwEnumConstants* QZwdbEnumConstantsHashtable::Insert(QZwFieldId id, QZwEnumConstants* constants) {
    _HashItem* item = insert(keyOf(id), constants);
    if (item == nullptr) {
        QZwDbFreeEnumConstants(constants);
        return nullptr;
    }
    auto* kept = static_cast<QZwEnumConstants*>(item->data());
    if (kept != constants) QZwDbFreeEnumConstants(constants);
    return kept;
}

QZwEnumConstants* QZwdbEnumConstantsHashtable::GetFieldEnumConstants(QZwFieldId id) {
    if (_HashItem* item = find(keyOf(id))) return static_cast<QZwEnumConstants*>(item->data());
    // The block from the database goes into the table itself, without a copy, and is freed by the
    // destructor. A null answer is not stored.
    QZwEnumConstants* fromDb = QZwDbGetEnumConstants(id);
    return fromDb != nullptr ? Insert(id, fromDb) : nullptr;
}

void OpenFieldInfoCache() {
    // Opening again drops the old tables first, which ends every pointer handed out from them, and
    // reloads the fields.
    CloseFieldInfoCache();
    s_pQZwdbFieldInfoHashtable = new QZwdbFieldInfoHashtable();
    s_pQZwdbEnumConstantsHashtable = new QZwdbEnumConstantsHashtable();
}

void CloseFieldInfoCache() {
    delete s_pQZwdbFieldInfoHashtable;
    delete s_pQZwdbEnumConstantsHashtable;
    // The null pointers mark the cache as closed, and make a second close harmless because
    // deleting null does nothing.
    s_pQZwdbFieldInfoHashtable = nullptr;
    s_pQZwdbEnumConstantsHashtable = nullptr;
}

bool FieldInfoCacheIsOpen() { return s_pQZwdbFieldInfoHashtable != nullptr; }

QZwFieldInfo* GetFieldInfo(QZwFieldId id) {
    return s_pQZwdbFieldInfoHashtable != nullptr ? s_pQZwdbFieldInfoHashtable->GetFieldInfo(id) : nullptr;
}

QZwFieldInfo* GetFieldInfo(QZwFieldId id, bool* pFieldWasAlreadyInCache) {
    if (s_pQZwdbFieldInfoHashtable == nullptr) {
        if (pFieldWasAlreadyInCache) *pFieldWasAlreadyInCache = true;
        return nullptr;
    }
    // A hit is told from a miss by the table's size: going from 50 to 51 entries means the field
    // was just fetched, staying at 50 reports true. A failed lookup adds nothing and so also
    // reports true, with a null result, as a closed cache does.
    int before = s_pQZwdbFieldInfoHashtable->size();
    QZwFieldInfo* info = s_pQZwdbFieldInfoHashtable->GetFieldInfo(id);
    if (pFieldWasAlreadyInCache) *pFieldWasAlreadyInCache = s_pQZwdbFieldInfoHashtable->size() == before;
    return info;
}

QZwEnumConstants* GetEnumConstants(QZwFieldId id) {
    return s_pQZwdbEnumConstantsHashtable != nullptr ? s_pQZwdbEnumConstantsHashtable->GetFieldEnumConstants(id)
                                                     : nullptr;
}

const char* GetEnumValueAsString(QZwFieldId id, int value) {
    QZwEnumConstants* constants = GetEnumConstants(id);
    // The value is used as an index into names, so with 3 constants only 0 to 2 give a text. The
    // text belongs to the cache.
    if (constants == nullptr || constants->names == nullptr || value < 0 || value >= constants->count)
        return nullptr;
    return constants->names[value];
}

QZwFieldList* GetFieldList() {
    return s_pQZwdbFieldInfoHashtable != nullptr ? s_pQZwdbFieldInfoHashtable->GetFieldList() : nullptr;
}
