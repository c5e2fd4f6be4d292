// The members of the model's typed containers that need the element classes:
// the keys taken out of elements, the orders of the ordered lists and trees,
// and the containers that own what they hold.
#include "model/Containers.h"

#include <strings.h>

#include <cstdint>

#include "layout/MapDbRecords.h"
#include "model/Field.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/Hidden.h"
#include "qztext.h"
#include "qztl.h"
#include "qzutil.h"
#include "qzwdb.h"

namespace {

// Supplies the element-specific parts of containers built on generic hash, list and tree bases:
// taking keys from elements, comparing keys, and deleting contents where the container owns them.
// Insert and remove of one table use the same key helper, so an element must still carry its old
// id or name when it is removed. The tables of parent sets, simple objects and pending pairs
// delete what they hold, while those of map objects, submaps, symbols and fields only unlink an
// element on remove.
constexpr int kTraceSubsystem = 85;

// The id itself is the pointer value, so no key storage is allocated or freed, and the result must
// not be dereferenced.
void* idKey(unsigned long id) { return reinterpret_cast<void*>(id); }

// Zero stands for a missing object or record, so such elements share key 0 in the tables below.
QZwObjectId objectIdOf(const MapObject* o) { return o && o->record_ ? o->record_->objectId : 0; }
unsigned int submapIdOf(const Submap* s) { return s && s->record_ ? s->record_->submapId : 0; }
unsigned int symbolIdOf(const MapSymbol* s) { return s && s->record_ ? s->record_->symbolId : 0; }
QZwFieldId fieldIdOf(const Field* f) { return f && f->info_ ? f->info_->field_id : 0; }
const char* fieldNameOf(const Field* f) { return f && f->info_ ? f->info_->field_name : nullptr; }
const char* submapNameOf(const Submap* s) { return s && s->record_ ? s->record_->name : nullptr; }

// Three-way comparison of two values; a subtraction overflows or truncates.
template <typename T>
int compare(T a, T b) {
    // compare(1, 2) gives -1. With unsigned handles, 1 - 2 would wrap to a huge positive number
    // and reverse the order.
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// ---- Lists -------------------------------------------------------------------

void HidSymInfoList::remove(HidSymInfo* e) {
    // An entry that is not in this list is left alone, not deleted.
    if (e == nullptr || !_List::isIn(e)) return;
    // Unlink first; after the delete the list would still point at freed memory.
    _List::remove(e);
    delete e;
}

// ---- Tables keyed by id ----------------------------------------------------------

_HashItem* MapObjectTable::insert(MapObject* o) { return _Hash::insert(idKey(objectIdOf(o)), o); }
// The key is worked out afresh from the record, so call this before the record goes or its id
// changes, or the entry is not found.
void MapObjectTable::remove(MapObject* o) { _Hash::remove(idKey(objectIdOf(o))); }

_HashItem* SubmapTable::insert(Submap* s) { return _Hash::insert(idKey(submapIdOf(s)), s); }
void SubmapTable::remove(Submap* s) { _Hash::remove(idKey(submapIdOf(s))); }

_HashItem* MapSymbolTable::insert(MapSymbol* s) { return _Hash::insert(idKey(symbolIdOf(s)), s); }
void MapSymbolTable::remove(MapSymbol* s) { _Hash::remove(idKey(symbolIdOf(s))); }

_HashItem* FieldTable::insert(Field* f) { return _Hash::insert(idKey(fieldIdOf(f)), f); }
void FieldTable::remove(Field* f) { _Hash::remove(idKey(fieldIdOf(f))); }

// ---- Fields by name ------------------------------------------------------------------

unsigned long FieldNameTable::hash(const void* key) {
    const char* name = static_cast<const char*>(key);
    // A field without info has a null name; it hashes to 0 and never reaches _QZhash.
    return name != nullptr ? _QZhash(name) : 0;
}

int FieldNameTable::keyCmp(const void* tabKey, const void* searchKey) {
    return strcoll_new(static_cast<const char*>(tabKey), static_cast<const char*>(searchKey));
}

_HashItem* FieldNameTable::insert(Field* f) { return _Hash::insert(fieldNameOf(f), f); }
// The name is read from the field's info_, so this must run before the field is deleted.
void FieldNameTable::remove(Field* f) { _Hash::remove(fieldNameOf(f)); }

// ---- Submap parent objects ---------------------------------------------------------

SubmapParentObjectsSet::SubmapParentObjectsSet(Submap* submap, int capacity)
    : _Hash(capacity, modelHashThresh, modelHashDepth, modelHashRate) {
    const char* name = submapNameOf(submap);
    QZuTraceS(kTraceSubsystem, QZTL_STATE, "qzw", 1, 0, "submap '%s'\n", name ? name : "");
    if (submap == nullptr || submap->symbols_ == nullptr) return;
    for (MapSymbolListIter it(submap->symbols_); MapSymbol* s = it(); ++it) {
        // Only symbols with a record of variety 1 and an attached map object contribute an id.
        if (s->record_ == nullptr || s->record_->variety != 1 || s->mapObject_ == nullptr) continue;
        QZwObjectId id = objectIdOf(s->mapObject_);
        add(id);
        QZuTraceS(kTraceSubsystem, QZTL_STATE, "qzw", 1, 0, "              adding entry %d for submapSymbol '%s'\n",
                  static_cast<int>(id), s->record_->label ? s->record_->label : "");
    }
}

void SubmapParentObjectsSet::addAll(SubmapParentObjectsSet* other) {
    // Adding a set to itself would insert into the hash while it is being iterated.
    if (other == nullptr || other == this) return;
    for (_HashIter it(other); _HashItem* i = it(); ++it) _Hash::insert(i->key(), i->data());
}

SubmapParentObjectsHashtable::~SubmapParentObjectsHashtable() {
    {
        // The iterator has its own block so that it is gone before the table is emptied.
        _HashIter it(this);
        while (_HashItem* i = it()) {
            auto* set = static_cast<SubmapParentObjectsSet*>(i->data());
            // Step on before deleting, so the iterator has left the item whose data goes.
            ++it;
            delete set;
        }
    }
    _Hash::clear();
}

// The table takes the set over; its destructor deletes it.
void SubmapParentObjectsHashtable::insert(Submap* submap, SubmapParentObjectsSet* set) {
    _Hash::insert(idKey(submapIdOf(submap)), set);
}

SubmapParentObjectsSet* SubmapParentObjectsHashtable::find(Submap* submap) {
    // A null submap would turn into key 0 and could match an entry stored under that key.
    if (submap == nullptr) return nullptr;
    _HashItem* i = _Hash::find(idKey(submapIdOf(submap)));
    return i != nullptr ? static_cast<SubmapParentObjectsSet*>(i->data()) : nullptr;
}

// ---- Objects whose values are read on demand ----------------------------------------------

SimpleObject::SimpleObject(QZwObjectId id) : objectId(id) {}

SimpleObject::~SimpleObject() {
    if (fieldValues_ != nullptr) QZwDbFreeFieldBindList(fieldValues_);
}

void SimpleObject::readFieldValues() {
    QZwFieldBindList* values = QZwDbGetFieldValues(objectId);
    if (values == nullptr) return;  // keep what was read before
    // The old list is released only now that a new one exists; pointers into it are invalid from
    // here on.
    if (fieldValues_ != nullptr) QZwDbFreeFieldBindList(fieldValues_);
    fieldValues_ = values;
}

SimpleObjectTable::SimpleObjectTable(const QZwObjectIdList* ids)
    : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {
    if (ids == nullptr) return;
    for (int i = 0; i < ids->count; ++i) {
        // Ids 7, 7, 9 give two objects.
        if (_Hash::isIn(idKey(ids->object_ids[i]))) continue;  // one object per id
        auto* o = new SimpleObject(ids->object_ids[i]);
        // A refused insert leaves the new object without an owner, so it is deleted here.
        if (_Hash::insert(idKey(o->objectId), o) == nullptr) delete o;
    }
}

// Deletes the objects and with them their field values, so pointers obtained through find() end
// here too.
void SimpleObjectTable::clear() {
    {
        _HashIter it(this);
        while (_HashItem* i = it()) {
            auto* o = static_cast<SimpleObject*>(i->data());
            ++it;
            delete o;
        }
    }
    // Qualified, because a plain clear() would call this method again.
    _Hash::clear();
}

// ---- Pending user-submap queries ---------------------------------------------------------

unsigned long MapSymbolAckTable::hash(const void* key) {
    const auto* pair = static_cast<const MapSymbolAck*>(key);
    auto symbol = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pair->symbol));
    auto app = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pair->app));
    // Joins the low 16 bits of both handles: symbol 0x00012345 and app 0x00ABCDEF give 0x2345CDEF.
    return static_cast<uint32_t>((symbol << 16) | (app & 0xFFFFu));
}

// The whole handles decide, so pairs that share the hashed bits stay apart.
int MapSymbolAckTable::keyCmp(const void* tabKey, const void* searchKey) {
    const auto* a = static_cast<const MapSymbolAck*>(tabKey);
    const auto* b = static_cast<const MapSymbolAck*>(searchKey);
    int c = compare(reinterpret_cast<uintptr_t>(a->symbol), reinterpret_cast<uintptr_t>(b->symbol));
    return c != 0 ? c : compare(reinterpret_cast<uintptr_t>(a->app), reinterpret_cast<uintptr_t>(b->app));
}

void MapSymbolAckTable::add(MapSymbol* symbol, App* app) {
    // One allocation is both key and data, so it must live as long as its entry.
    auto* pair = new MapSymbolAck{symbol, app};
    if (_Hash::insert(pair, pair) == nullptr) delete pair;
}

void MapSymbolAckTable::remove(MapSymbol* symbol, App* app) {
    MapSymbolAck key{symbol, app};
    _HashItem* i = _Hash::find(&key);
    if (i == nullptr) return;
    // The pair is also the key inside the table, so fetch it first and delete it only after the
    // table has let go of it.
    auto* stored = static_cast<MapSymbolAck*>(i->data());
    _Hash::remove(&key);
    delete stored;
}

MapSymbolAck* MapSymbolAckTable::find(MapSymbol* symbol, App* app) {
    // A pair on the stack is enough to search with, since keyCmp() compares the handles and not
    // the address of the pair.
    MapSymbolAck key{symbol, app};
    _HashItem* i = _Hash::find(&key);
    return i != nullptr ? static_cast<MapSymbolAck*>(i->data()) : nullptr;
}

// ---- Ordered lists ---------------------------------------------------------------------

int MapSymbolOrderList::keyCmp(const void* listKey, const void* searchKey) {
    return strcmp_new(static_cast<const char*>(listKey), static_cast<const char*>(searchKey));
}

int SubmapInfoOrderList::keyCmp(const void* listKey, const void* searchKey) {
    const auto* existing = static_cast<const SubmapInfoEntry*>(listKey);
    const auto* added = static_cast<const SubmapInfoEntry*>(searchKey);
    // Entries keep ids, so both submaps are looked up on each comparison; one that is gone counts
    // as an empty name and style 0.
    Submap* a = existing->submap();
    Submap* b = added->submap();
    const char* nameA = submapNameOf(a);
    const char* nameB = submapNameOf(b);
    switch (ordering_) {
    case 0:
        return strcasecmp(nameA ? nameA : "", nameB ? nameB : "");
    case 1: {
        int styleA = a && a->record_ ? a->record_->layoutStyle : 0;
        int styleB = b && b->record_ ? b->record_->layoutStyle : 0;
        // Equal styles fall back to the name, ignoring case. Styles 2 and 3 give -1 whatever the
        // names are.
        if (styleA == styleB) return strcasecmp(nameA ? nameA : "", nameB ? nameB : "");
        return compare(styleA, styleB);
    }
    case 2:
        // The entry already listed counts as smaller whatever the two hold, so names and styles
        // play no part.
        return -1;
    default:
        return 0;
    }
}

// ---- The submap hierarchy of the submaps dialog -------------------------------------------

namespace {

// The submap's parent object, or null when it has no symbol on the map.
MapObject* shownParent(Submap* s) {
    if (s == nullptr) return nullptr;
    MapObject* parent = s->parentObject_;
    if (parent == nullptr || parent->symbols_ == nullptr || parent->symbols_->size() == 0) return nullptr;
    return parent;
}

}  // namespace

int SubmapInfoTree::keyCmp(const void* tKey, const void* iKey) {
    const auto* a = static_cast<const SubmapInfoEntry*>(tKey);
    const auto* b = static_cast<const SubmapInfoEntry*>(iKey);
    if (a->map == b->map && a->submapId == b->submapId) return 0;
    // Different submaps give -1 when they share a shown parent and 1 when they do not. Two submaps
    // without a shown parent both yield null and so count as sharing one.
    return shownParent(a->submap()) == shownParent(b->submap()) ? -1 : 1;
}

SubmapInfoEntry::SubmapInfoEntry(Submap* submap, int level)
    : submapId(submapIdOf(submap)), map(submap ? submap->map_ : nullptr), level_(level), extra(2) {}

// Looked up by id on each call instead of keeping a pointer, so a submap that has left its map
// gives null.
Submap* SubmapInfoEntry::submap() const { return map != nullptr ? map->submaps_.find(submapId) : nullptr; }
