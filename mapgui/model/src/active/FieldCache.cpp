// The field definitions of one object-database version, filled from the
// database's field list and then on demand.
#include <cstdio>
#include <new>

#include "model/Exit.h"
#include "model/Field.h"
#include "qzcat.h"
#include "qztl.h"
#include "qzwdb.h"

// Indexes one set of Field objects twice, by id and by name, and owns them. The constructor loads
// the whole field list; the getField() methods look in an index first, then ask the database and
// add what they find. Both tables hold the same pointers, so add() and remove() touch both, while
// clear() deletes through one. If the list cannot be read, the cache starts empty and still fills
// on demand.
FieldCache::FieldCache(long snapshotTime)
    : byId(new FieldTable), byName(new FieldNameTable), snapshotTime(snapshotTime) {
    QZwFieldList* list = _QZwDbListFields(snapshotTime, 0);
    if (list == nullptr) {
        QZuLogS(80, 4, "qzw", 1, 0, "Cannot list object fields");
        return;
    }
    for (int i = 0; i < list->count; ++i) {
        // Each Field frees its own info, and the list is freed as a whole below, so the record has
        // to be copied.
        QZwFieldInfo* copy = _QZwDbCopyFieldInfo(&list->field_list[i]);
        Field* field = new (std::nothrow) Field(snapshotTime, copy);
        if (field == nullptr) {
            // No Field took the copy over, so it is freed here.
            if (copy != nullptr) QZwDbFreeFieldInfo(copy);
            break;
        }
        add(field);
    }
    QZwDbFreeFieldList(list);
}

FieldCache::~FieldCache() {
    clear();
    delete byName;
    delete byId;
}

void FieldCache::add(Field* field) {
    if (field == nullptr) return;
    byId->insert(field);
    byName->insert(field);
}

// Unlinks the field from both tables without deleting it.
void FieldCache::remove(Field* field) {
    if (field == nullptr) return;
    byId->remove(field);
    byName->remove(field);
}

void FieldCache::clear() {
    {
        // Only byId is walked; going through byName as well would delete the same fields twice.
        FieldTableIter it(*byId);
        while (Field* f = it()) {
            ++it;
            delete f;
        }
    }
    byId->_Hash::clear();
    byName->_Hash::clear();
}

Field* FieldCache::getField(QZwFieldId fieldId) {
    if (Field* f = byId->find(fieldId)) return f;
    auto* f = new (std::nothrow) Field(snapshotTime, fieldId);
    if (f == nullptr) return nullptr;
    // A field without info is not cached, so an unknown id is asked for again next time.
    if (!f->hasInfo()) {
        delete f;
        return nullptr;
    }
    add(f);
    return f;
}

Field* FieldCache::getField(const char* fieldName) {
    if (fieldName == nullptr) return nullptr;
    if (Field* f = byName->find(fieldName)) return f;
    auto* f = new (std::nothrow) Field(snapshotTime, fieldName);
    if (f == nullptr) return nullptr;
    if (!f->hasInfo()) {
        delete f;
        return nullptr;
    }
    add(f);
    return f;
}

// Builds a new list on each call; the fields in it still belong to the cache.
FieldList* FieldCache::fieldList() {
    auto* list = new (std::nothrow) FieldList;
    if (list == nullptr) return nullptr;
    for (FieldTableIter it(*byId); Field* f = it(); ++it) list->insert(f);
    return list;
}

Field* FieldCache::createField(const char* name, int type, unsigned int flags) {
    // Only the current database, snapshot time 0, accepts new fields.
    if (snapshotTime != 0) {
        debugMessage("FieldCache::createField: Not current DB.");
        return nullptr;
    }
    auto* f = new (std::nothrow) Field(name, type, flags);
    if (f == nullptr) return nullptr;
    if (!f->hasInfo()) {
        delete f;
        return nullptr;
    }
    add(f);
    return f;
}

void FieldCache::print(int verbose) {
    if (verbose)
        fputs(_qzwMsg(4, 30, "FIELDS\n\n"), stdout);
    else
        printf("%s\n", _qzwMsg(4, 29, "ELEMENT  ID           NAME                 DATA TYPE  FLAGS"));
    for (FieldTableIter it(*byId); Field* f = it(); ++it) f->print(verbose);
    fputs("\n", stdout);
    fflush(stdout);
}
