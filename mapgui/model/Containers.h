// The model's typed containers and their iterators. Each derives from one
// untyped base container, fixes the element type and forwards to the base;
// containers hold element handles and free only their own holders unless a
// class says otherwise. Members that take the key out of an element need the
// element's class and are defined with the model's code. The selection and
// highlight lists are declared with their own behaviour in model/Selection.h.
#pragma once

#include "model/HashList.h"
#include "qzhash.h"
#include "qzlist.h"
#include "qzmtree.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class SymbolClass;
class SymbolType;
class MapObject;
class Submap;
class MapSymbol;
class Map;
class App;
class Field;
class Dialog;
class Describe;
class SymbolDescribe;
class SubmapDesc;
class Hidden;
class MapInfoEntry;
class SelObjInfo;
class SnapshotInfo;
class HidSymInfo;
class SubmapInfoEntry;
class SubmapInfoTree;
struct QZwFieldBindList;

// Parameters of every table of the model: 50 buckets, load factor 3, chain
// limit 3, growth fraction 0.333.
enum { modelHashSize = 50, modelHashThresh = 3, modelHashDepth = 3 };
constexpr float modelHashRate = 0.333f;

// ---- Lists -----------------------------------------------------------------

class SymbolClassList : public _List {
public:
    SymbolClassList() {}
    ~SymbolClassList() override {}
    int insert(SymbolClass* c) { return _List::insert(c); }
    void remove(SymbolClass* c) { _List::remove(c); }
    QZwBoolean isIn(SymbolClass* c) const { return _List::isIn(c); }
};

class SymbolList : public _List {
public:
    SymbolList() {}
    ~SymbolList() override {}
    int insert(SymbolType* t) { return _List::insert(t); }
    void remove(SymbolType* t) { _List::remove(t); }
    QZwBoolean isIn(SymbolType* t) const { return _List::isIn(t); }
};

class MapObjectList : public _List {
public:
    MapObjectList() {}
    MapObjectList(const MapObjectList& other) : _List(other) {}
    ~MapObjectList() override {}
    int insert(MapObject* o) { return _List::insert(o); }
    void remove(MapObject* o) { _List::remove(o); }
    QZwBoolean isIn(MapObject* o) const { return _List::isIn(o); }
};

class SubmapList : public _List {
public:
    SubmapList() {}
    ~SubmapList() override {}
    int insert(Submap* s) { return _List::insert(s); }
    void remove(Submap* s) { _List::remove(s); }
    QZwBoolean isIn(Submap* s) const { return _List::isIn(s); }
};

class MapSymbolList : public _List {
public:
    MapSymbolList() {}
    MapSymbolList(const MapSymbolList& other) : _List(other) {}
    ~MapSymbolList() override {}
    int insert(MapSymbol* s) { return _List::insert(s); }
    // Directly after `pred` (at the front for null) and 0; -1 and no change
    // when `pred` is not in the list.
    int insertAfter(MapSymbol* s, MapSymbol* pred) { return _List::insert(s, pred, 1); }
    void remove(MapSymbol* s) { _List::remove(s); }
    QZwBoolean isIn(MapSymbol* s) const { return _List::isIn(s); }
};

// The applications that registered interest in one symbol.
class SimpleAppList : public _List {
public:
    SimpleAppList() {}
    ~SimpleAppList() override {}
    int insert(App* a) { return _List::insert(a); }
    void remove(App* a) { _List::remove(a); }
    QZwBoolean isIn(App* a) const { return _List::isIn(a); }
};

class FieldList : public _List {
public:
    FieldList() {}
    ~FieldList() override {}
    int insert(Field* f) { return _List::insert(f); }
    void remove(Field* f) { _List::remove(f); }
};

class MapInfoList : public _List {
public:
    MapInfoList() {}
    ~MapInfoList() override {}
    int insert(MapInfoEntry* e) { return _List::insert(e); }
    void remove(MapInfoEntry* e) { _List::remove(e); }
};

class SelObjInfoList : public _List {
public:
    SelObjInfoList() {}
    ~SelObjInfoList() override {}
    int insert(SelObjInfo* e) { return _List::insert(e); }
    void remove(SelObjInfo* e) { _List::remove(e); }
};

class SnapshotInfoList : public _List {
public:
    SnapshotInfoList() {}
    ~SnapshotInfoList() override {}
    int insert(SnapshotInfo* e) { return _List::insert(e); }
};

// Removing an entry also frees it.
class HidSymInfoList : public _List {
public:
    HidSymInfoList() {}
    ~HidSymInfoList() override {}
    int insert(HidSymInfo* e) { return _List::insert(e); }
    void remove(HidSymInfo* e);
};

// ---- Hash tables -------------------------------------------------------------

class MapObjectTable : public _Hash {
public:
    MapObjectTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~MapObjectTable() override {}
    // Keyed by the object's id.
    _HashItem* insert(MapObject* o);
    void remove(MapObject* o);
    void remove(QZwObjectId id) { _Hash::remove(reinterpret_cast<void*>(static_cast<unsigned long>(id))); }
    MapObject* find(QZwObjectId id) {
        _HashItem* i = _Hash::find(reinterpret_cast<void*>(static_cast<unsigned long>(id)));
        return i != nullptr ? static_cast<MapObject*>(i->data()) : nullptr;
    }
};

class SubmapTable : public _Hash {
public:
    SubmapTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~SubmapTable() override {}
    // Keyed by the submap's id.
    _HashItem* insert(Submap* s);
    void remove(Submap* s);
    void remove(unsigned int submapId) { _Hash::remove(reinterpret_cast<void*>(static_cast<unsigned long>(submapId))); }
    Submap* find(unsigned int submapId) {
        _HashItem* i = _Hash::find(reinterpret_cast<void*>(static_cast<unsigned long>(submapId)));
        return i != nullptr ? static_cast<Submap*>(i->data()) : nullptr;
    }
};

class MapSymbolTable : public _Hash {
public:
    MapSymbolTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~MapSymbolTable() override {}
    // Keyed by the symbol's id.
    _HashItem* insert(MapSymbol* s);
    void remove(MapSymbol* s);
    void remove(unsigned int symbolId) { _Hash::remove(reinterpret_cast<void*>(static_cast<unsigned long>(symbolId))); }
    MapSymbol* find(unsigned int symbolId) {
        _HashItem* i = _Hash::find(reinterpret_cast<void*>(static_cast<unsigned long>(symbolId)));
        return i != nullptr ? static_cast<MapSymbol*>(i->data()) : nullptr;
    }
};

// The object ids of the icon symbols of one submap (key and data the id).
class SubmapParentObjectsSet : public _Hash {
public:
    SubmapParentObjectsSet(Submap* submap, int capacity);
    ~SubmapParentObjectsSet() override {}
    void add(QZwObjectId id) {
        void* k = reinterpret_cast<void*>(static_cast<unsigned long>(id));
        _Hash::insert(k, k);
    }
    bool isIn(QZwObjectId id) { return _Hash::isIn(reinterpret_cast<void*>(static_cast<unsigned long>(id))) != 0; }
    void addAll(SubmapParentObjectsSet* other);
};

// The set of each submap, by submap id; deletes the sets it holds.
class SubmapParentObjectsHashtable : public _Hash {
public:
    SubmapParentObjectsHashtable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~SubmapParentObjectsHashtable() override;
    void insert(Submap* submap, SubmapParentObjectsSet* set);
    // Null for a null submap or one without a set.
    SubmapParentObjectsSet* find(Submap* submap);
};

// An object whose field values are read on demand.
class SimpleObject {
public:
    explicit SimpleObject(QZwObjectId id);
    ~SimpleObject();
    SimpleObject(const SimpleObject&) = delete;
    SimpleObject& operator=(const SimpleObject&) = delete;
    // Reads the object's field values from the current object database.
    void readFieldValues();
    QZwFieldBindList* fieldValues() const { return fieldValues_; }

    QZwObjectId objectId = 0;  // first member: the table's key
    QZwFieldBindList* fieldValues_ = nullptr;  // owned, null until read
};

// SimpleObjects by object id. The owner calls clear before deleting it.
class SimpleObjectTable : public _Hash {
public:
    // One new SimpleObject per id, in order.
    explicit SimpleObjectTable(const QZwObjectIdList* ids);
    ~SimpleObjectTable() override {}
    // Deletes every SimpleObject (with its values).
    void clear();
    SimpleObject* find(QZwObjectId id) {
        _HashItem* i = _Hash::find(reinterpret_cast<void*>(static_cast<unsigned long>(id)));
        return i != nullptr ? static_cast<SimpleObject*>(i->data()) : nullptr;
    }
    // Takes the object out without deleting it.
    void remove(QZwObjectId id) { _Hash::remove(reinterpret_cast<void*>(static_cast<unsigned long>(id))); }
};

class FieldTable : public _Hash {
public:
    FieldTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~FieldTable() override {}
    // Keyed by the field's id.
    _HashItem* insert(Field* f);
    void remove(Field* f);
    Field* find(QZwFieldId id) {
        _HashItem* i = _Hash::find(reinterpret_cast<void*>(static_cast<unsigned long>(id)));
        return i != nullptr ? static_cast<Field*>(i->data()) : nullptr;
    }
};

// Fields by name: the base library's text hash, locale collation.
class FieldNameTable : public _Hash {
public:
    FieldNameTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~FieldNameTable() override {}
    unsigned long hash(const void* key) override;
    int keyCmp(const void* tabKey, const void* searchKey) override;
    _HashItem* insert(Field* f);
    void remove(Field* f);
    Field* find(const char* name) {
        _HashItem* i = _Hash::find(name);
        return i != nullptr ? static_cast<Field*>(i->data()) : nullptr;
    }
};

// A pending user-submap query: key and data of MapSymbolAckTable.
struct MapSymbolAck {
    MapSymbol* symbol = nullptr;
    App* app = nullptr;
};

class MapSymbolAckTable : public _Hash {
public:
    MapSymbolAckTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~MapSymbolAckTable() override {}
    // (symbol << 16) | (application & 0xFFFF).
    unsigned long hash(const void* key) override;
    // The symbol handles unsigned, then the application handles.
    int keyCmp(const void* tabKey, const void* searchKey) override;
    void add(MapSymbol* symbol, App* app);
    void remove(MapSymbol* symbol, App* app);
    // The stored pair, or null.
    MapSymbolAck* find(MapSymbol* symbol, App* app);
};

// The open description dialogs, one table for the map and one for a
// snapshot each: a second request for the same thing finds the open one.
// Keyed by the described object's id.
class DescribeTable : public _Hash {
public:
    DescribeTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~DescribeTable() override {}
    void insert(QZwObjectId id, Describe* d) { _Hash::insert(idKey(id), d); }
    void remove(QZwObjectId id) {
        if (_Hash::isIn(idKey(id))) _Hash::remove(idKey(id));
    }
    Describe* find(QZwObjectId id) {
        _HashItem* i = _Hash::find(idKey(id));
        return i != nullptr ? static_cast<Describe*>(i->data()) : nullptr;
    }

private:
    static void* idKey(QZwObjectId id) { return reinterpret_cast<void*>(static_cast<unsigned long>(id)); }
};

// Keyed by the described symbol's id.
class SymbolDescTable : public _Hash {
public:
    SymbolDescTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~SymbolDescTable() override {}
    void insert(unsigned int symbolId, SymbolDescribe* d) { _Hash::insert(idKey(symbolId), d); }
    void remove(unsigned int symbolId) {
        if (_Hash::isIn(idKey(symbolId))) _Hash::remove(idKey(symbolId));
    }
    SymbolDescribe* find(unsigned int symbolId) {
        _HashItem* i = _Hash::find(idKey(symbolId));
        return i != nullptr ? static_cast<SymbolDescribe*>(i->data()) : nullptr;
    }

private:
    static void* idKey(unsigned int id) { return reinterpret_cast<void*>(static_cast<unsigned long>(id)); }
};

// Keyed by the word SubmapDesc::tableKeyOf makes of the described submap's
// id, or of the parent object's id of a submap being created (null for none,
// so one such dialog per table).
class SubmapDescTable : public _Hash {
public:
    SubmapDescTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~SubmapDescTable() override {}
    void insert(const void* key, SubmapDesc* d) { _Hash::insert(key, d); }
    void remove(const void* key) {
        if (_Hash::isIn(key)) _Hash::remove(key);
    }
    SubmapDesc* find(const void* key) {
        _HashItem* i = _Hash::find(key);
        return i != nullptr ? static_cast<SubmapDesc*>(i->data()) : nullptr;
    }
};

// Keyed by the submap id.
class HiddenTable : public _Hash {
public:
    HiddenTable() : _Hash(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~HiddenTable() override {}
    void insert(unsigned int submapId, Hidden* h) { _Hash::insert(idKey(submapId), h); }
    void remove(unsigned int submapId) {
        if (_Hash::isIn(idKey(submapId))) _Hash::remove(idKey(submapId));
    }
    Hidden* find(unsigned int submapId) {
        _HashItem* i = _Hash::find(idKey(submapId));
        return i != nullptr ? static_cast<Hidden*>(i->data()) : nullptr;
    }

private:
    static void* idKey(unsigned int id) { return reinterpret_cast<void*>(static_cast<unsigned long>(id)); }
};

// ---- Hashed ordered list -----------------------------------------------------

// Open dialogs, ordered and hashed by handle.
class DialogTree : public _HashList {
public:
    DialogTree() : _HashList(modelHashSize, modelHashThresh, modelHashDepth, modelHashRate) {}
    ~DialogTree() override {}
    void insert(Dialog* d) { _HashList::insert(d, d); }
    void remove(Dialog* d) { _HashList::remove(d); }
    Dialog* find(Dialog* d) { return static_cast<Dialog*>(_HashList::find(d)); }
    int size() { return _HashList::size(); }
};

// ---- Ordered lists -----------------------------------------------------------

// Symbols ordered by a sort text (null sorts as the empty text); equal texts
// keep their insertion order.
class MapSymbolOrderList : public _OrderList {
public:
    MapSymbolOrderList() {}
    ~MapSymbolOrderList() override {}
    int keyCmp(const void* listKey, const void* searchKey) override;
    int insert(const char* sortText, MapSymbol* s) { return _OrderList::insert(sortText, s); }
};

// Submap-list entries in the submaps dialog's order: 0 name, 1 layout,
// 2 hierarchy (insertion order).
class SubmapInfoOrderList : public _OrderList {
public:
    SubmapInfoOrderList() {}
    ~SubmapInfoOrderList() override {}
    int keyCmp(const void* listKey, const void* searchKey) override;
    int insert(SubmapInfoEntry* e) { return _OrderList::insert(e, e); }
    int ordering() const { return ordering_; }
    void setOrdering(int mode) { ordering_ = mode; }

    int ordering_ = 0;
};

// ---- Tree --------------------------------------------------------------------

// The submap hierarchy of the submaps dialog: an entry goes below the entry of
// its parent submap.
class SubmapInfoTree : public _MTree {
public:
    SubmapInfoTree(SubmapInfoEntry* entry, _MTree* parent = nullptr, _MTree* root = nullptr)
        : _MTree(entry, entry, parent, root) {}
    int keyCmp(const void* tKey, const void* iKey) override;
    ~SubmapInfoTree() override {}
    bool contains(SubmapInfoEntry* e) { return Find(e) != nullptr; }
};

// One listed occurrence of a submap in the submaps dialog.
class SubmapInfoEntry {
public:
    // The extra member starts at 2.
    SubmapInfoEntry(Submap* submap, int level);
    virtual ~SubmapInfoEntry() {}
    // Looked up again in the map every time; null once it is gone.
    Submap* submap() const;
    SubmapInfoTree* treeNode() const { return treeNode_; }
    void setTreeNode(SubmapInfoTree* node) { treeNode_ = node; }
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

    unsigned int submapId = 0;
    Map* map = nullptr;
    SubmapInfoTree* treeNode_ = nullptr;
    int level_ = 0;
    int extra = 0;
};

// ---- Iterators -----------------------------------------------------------------

#define MAPGUI_LIST_ITER(Iter, List, Elem)                                              \
    class Iter : public _ListIter {                                                      \
    public:                                                                              \
        explicit Iter(List* l) : _ListIter(l) {}                                         \
        explicit Iter(List& l) : _ListIter(l) {}                                         \
        Elem* operator()() { return static_cast<Elem*>(_ListIter::operator()()); }      \
        Elem* operator++() { return static_cast<Elem*>(_ListIter::operator++()); }      \
        Elem* operator++(int) { return static_cast<Elem*>(_ListIter::operator++(0)); }  \
        Elem* operator[](int n) { return static_cast<Elem*>(_ListIter::operator[](n)); } \
    }

MAPGUI_LIST_ITER(SymbolClassListIter, SymbolClassList, SymbolClass);
MAPGUI_LIST_ITER(SymbolListIter, SymbolList, SymbolType);
MAPGUI_LIST_ITER(MapObjectListIter, MapObjectList, MapObject);
MAPGUI_LIST_ITER(SubmapListIter, SubmapList, Submap);
MAPGUI_LIST_ITER(MapSymbolListIter, MapSymbolList, MapSymbol);
MAPGUI_LIST_ITER(SimpleAppListIter, SimpleAppList, App);
MAPGUI_LIST_ITER(FieldListIter, FieldList, Field);
MAPGUI_LIST_ITER(MapInfoListIter, MapInfoList, MapInfoEntry);
MAPGUI_LIST_ITER(SelObjInfoListIter, SelObjInfoList, SelObjInfo);
MAPGUI_LIST_ITER(SnapshotInfoListIter, SnapshotInfoList, SnapshotInfo);
MAPGUI_LIST_ITER(HidSymInfoListIter, HidSymInfoList, HidSymInfo);
MAPGUI_LIST_ITER(SubmapInfoOrderListIter, SubmapInfoOrderList, SubmapInfoEntry);
MAPGUI_LIST_ITER(DialogTreeIter, DialogTree, Dialog);

#undef MAPGUI_LIST_ITER

#define MAPGUI_TABLE_ITER(Iter, Table, Elem)                                       \
    class Iter : public _HashIter {                                                 \
    public:                                                                         \
        explicit Iter(Table* t) : _HashIter(t) {}                                   \
        explicit Iter(Table& t) : _HashIter(t) {}                                   \
        Elem* operator()() const {                                                  \
            _HashItem* i = _HashIter::operator()();                                 \
            return i != nullptr ? static_cast<Elem*>(i->data()) : nullptr;          \
        }                                                                           \
        Elem* operator++() {                                                        \
            _HashItem* i = _HashIter::operator++();                                 \
            return i != nullptr ? static_cast<Elem*>(i->data()) : nullptr;          \
        }                                                                           \
        Elem* operator++(int) { return operator++(); }                             \
    }

MAPGUI_TABLE_ITER(MapObjectTableIter, MapObjectTable, MapObject);
MAPGUI_TABLE_ITER(SubmapTableIter, SubmapTable, Submap);
MAPGUI_TABLE_ITER(MapSymbolTableIter, MapSymbolTable, MapSymbol);
MAPGUI_TABLE_ITER(MapSymbolAckTableIter, MapSymbolAckTable, MapSymbolAck);
MAPGUI_TABLE_ITER(SimpleObjectTableIter, SimpleObjectTable, SimpleObject);
MAPGUI_TABLE_ITER(FieldTableIter, FieldTable, Field);

#undef MAPGUI_TABLE_ITER

class SubmapInfoTreeIter : public _MTreeIter {
public:
    explicit SubmapInfoTreeIter(SubmapInfoTree* tree) : _MTreeIter(tree) {}
    ~SubmapInfoTreeIter() {}
    SubmapInfoEntry* current() const {
        _MTree* n = _MTreeIter::current();
        return n != nullptr ? static_cast<SubmapInfoEntry*>(n->Data()) : nullptr;
    }
};
