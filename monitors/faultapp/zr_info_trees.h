// The two ordered trees over the found resources' records: zrInfoStructTree
// keyed by the copy's object id, zrInfoStructTreeByOldID by the resource's.
// Each is a collection of record pointers on the balanced tree BBlAvl; its
// status word mirrors the tree's after every operation. One template family
// serves both, told apart by the record field that is the key.
#pragma once

#include <new>
#include <utility>

#include "bblavl.h"
#include "zr_info_struct.h"

namespace faultapp {

using InfoKey = uint32_t zrInfoStruct::*;

// Compares instead of subtracting, so ids with the top bit set order correctly: 5 against
// 0x80000000 gives -1, where a signed comparison would put 5 last.
inline BB_INT compareIds(uint32_t a, uint32_t b) { return a < b ? -1 : (a == b ? 0 : 1); }

// A tree node holding one record pointer, with K naming the record field that is its key. The key
// is read from the record at each comparison, not stored in the node, so that field must not
// change while the record is in the tree. To turn newObjectID 100 into 150, remove the record,
// change it and insert it again.
template <InfoKey K>
class InfoElm : public BBlAvlElm {
public:
    explicit InfoElm(zrInfoStruct* r) : ivItem(r) {}
    InfoElm(const InfoElm& o) : BBlAvlElm(o), ivItem(o.ivItem) {}
    ~InfoElm() override {}
    // The casts here and below assume that the other element has the same K, so nodes of the two
    // trees must not be mixed.
    void CopyTo(BBlAvlElm* o) const override { static_cast<InfoElm*>(o)->ivItem = ivItem; }
    // Data passed as void* is the address of a record pointer, not of a record; the other data
    // methods read it the same way.
    void CopyTo(void* d) const override { *static_cast<zrInfoStruct**>(d) = ivItem; }
    void SwapData(void* d) override { std::swap(ivItem, *static_cast<zrInfoStruct**>(d)); }
    // The same record, not an equal one.
    BB_BOOL IsEqualTo(const BBlAvlElm* o) const override { return ivItem == static_cast<const InfoElm*>(o)->ivItem; }
    BB_BOOL IsEqualTo(const void* d) const override { return ivItem == *static_cast<zrInfoStruct* const*>(d); }
    void* GetDataPtr() override { return &ivItem; }
    const void* GetCDataPtr() const override { return &ivItem; }
    BB_INT CompareKeyTo(const BBlAvlElm* o) const override {
        return compareIds(ivItem->*K, static_cast<const InfoElm*>(o)->ivItem->*K);
    }
    BB_INT CompareKeyToData(const void* d) const override {
        return compareIds(ivItem->*K, (*static_cast<zrInfoStruct* const*>(d))->*K);
    }
    // Here k points at a bare uint32_t id, so a lookup needs no record.
    BB_INT CompareKeyToKey(const void* k) const override { return compareIds(ivItem->*K, *static_cast<const uint32_t*>(k)); }
    BB_BOOL IsKeyEqualTo(const BBlAvlElm* o) const override { return CompareKeyTo(o) == 0; }
    BB_BOOL IsKeyLessThanData(const void* d) const override { return CompareKeyToData(d) < 0; }
    BB_BOOL IsKeyLessThanKey(const void* k) const override { return CompareKeyToKey(k) < 0; }
    // Exchanges the pointers only if both records have the same key, which leaves the node's place
    // in the order valid. The caller's slot then holds the old record; with different keys nothing
    // changes and 0 is returned.
    BB_BOOL ReplaceData(void* d) override {
        zrInfoStruct* in = *static_cast<zrInfoStruct**>(d);
        if (compareIds(ivItem->*K, in->*K) != 0) return 0;
        *static_cast<zrInfoStruct**>(d) = ivItem;
        ivItem = in;
        return 1;
    }
    zrInfoStruct* ivItem;
};

// Nodes of the element's size from the collections' memory manager; none
// when it is exhausted, which the tree reports in its status.
template <InfoKey K>
class InfoOps : public BBlAvlOps {
public:
    virtual ~InfoOps() {}
    BBlAvlElm* NewNode(const BBlAvlElm* n) override {
        void* b = NewBlock(sizeof(InfoElm<K>));
        return b ? new (b) InfoElm<K>(*static_cast<const InfoElm<K>*>(n)) : nullptr;
    }
    BBlAvlElm* NewNode(const void* d) override {
        void* b = NewBlock(sizeof(InfoElm<K>));
        return b ? new (b) InfoElm<K>(*static_cast<zrInfoStruct* const*>(d)) : nullptr;
    }
    void DeleteNode(BBlAvlElm* n) override {
        // The node was built by placement new in a raw block, so it is destroyed explicitly before
        // the block goes back. The size given must be the one NewNode asked for.
        n->~BBlAvlElm();
        DeleteBlock(n, sizeof(InfoElm<K>));
    }
    void* NewBlock(BB_SIZE s) override { return BB_MemoryManagerObject.Alloc(s); }
    void DeleteBlock(void* p, BB_SIZE s) override { BB_MemoryManagerObject.Dealloc(p, s); }
};

// Applies the caller's function to a pointer to each element's record pointer.
template <InfoKey K>
class InfoLibIte : public BBlAvlIte {
public:
    // The function's result is handed back to the tree for each element.
    explicit InfoLibIte(BB_BOOL (*fn)(void*)) : ivFn(fn) {}
    virtual ~InfoLibIte() {}
    BB_BOOL ApplyTo(BBlAvlElm* n) override { return ivFn(n->GetDataPtr()); }

private:
    BB_BOOL (*ivFn)(void*);
};

// Gives the untyped tree a typed face: records and ids go in by value, and their addresses are
// passed on as void*.
template <InfoKey K>
class InfoAvl : public BB_Collection {
public:
    InfoAvl() : BB_Collection(ivLib), ivOps(), ivLib(&ivOps) {}
    ~InfoAvl() override {}
    // &r is the address of the parameter, which ends with this call; the node copies the pointer
    // found there, not the address.
    BB_BOOL AddElement(zrInfoStruct* r) { return ivLib.AddElement(&r); }
    BB_BOOL DeleteElement(uint32_t key) { return ivLib.DeleteElement(&key); }
    // The address of key matches what CompareKeyToKey expects, and r is the slot for the record
    // pointer found.
    BB_BOOL GetElement(uint32_t key, zrInfoStruct*& r) const { return ivLib.GetElement(&key, &r); }
    BB_BOOL AllElementsDo(BB_BOOL (*fn)(void*)) const {
        InfoLibIte<K> ite(fn);
        return ivLib.AllElementsDo(ite);
    }
    BB_ULONG NumberOfElements() const { return ivLib.NumberOfElements(); }

private:
    // Must stay declared before ivLib, which is given its address: members are built in this order
    // and destroyed in reverse, so the operations outlive the tree that uses them.
    InfoOps<K> ivOps;
    BBlAvl ivLib;
};

// The outer collection, whose operations all go to ivBasedOn, where the elements are. ivLib only
// serves the base class's constructor.
template <InfoKey K>
class InfoTree : public BB_Collection {
public:
    InfoTree() : BB_Collection(ivLib), ivLib(), ivBasedOn() {}
    ~InfoTree() override {}
    BB_BOOL AddElement(zrInfoStruct* r) { return Mirror(ivBasedOn.AddElement(r)); }
    BB_BOOL DeleteElement(uint32_t key) { return Mirror(ivBasedOn.DeleteElement(key)); }
    BB_BOOL GetElement(uint32_t key, zrInfoStruct*& r) const { return Mirror(ivBasedOn.GetElement(key, r)); }
    BB_BOOL AllElementsDo(BB_BOOL (*fn)(void*)) const { return Mirror(ivBasedOn.AllElementsDo(fn)); }
    BB_ULONG NumberOfElements() const { return ivBasedOn.NumberOfElements(); }

private:
    // The operation runs while the argument is evaluated, so the status read here is already the
    // one it left. Const, because lookups and visits set the status too.
    BB_BOOL Mirror(BB_BOOL r) const {
        SetStatus(ivBasedOn.GetStatus());
        return r;
    }
    BBlCol ivLib;
    InfoAvl<K> ivBasedOn;
};

}  // namespace faultapp

using BBAvlElm_zrInfoStructTree = faultapp::InfoElm<&zrInfoStruct::newObjectID>;
using BBAvlElm_zrInfoStructTreeByOldID = faultapp::InfoElm<&zrInfoStruct::objectID>;
using BBAvlOps_zrInfoStructTree = faultapp::InfoOps<&zrInfoStruct::newObjectID>;
using BBAvlOps_zrInfoStructTreeByOldID = faultapp::InfoOps<&zrInfoStruct::objectID>;
using BBAvlLibIte_zrInfoStructTree = faultapp::InfoLibIte<&zrInfoStruct::newObjectID>;
using BBAvlLibIte_zrInfoStructTreeByOldID = faultapp::InfoLibIte<&zrInfoStruct::objectID>;
using BBAvl_zrInfoStructTree = faultapp::InfoAvl<&zrInfoStruct::newObjectID>;
using BBAvl_zrInfoStructTreeByOldID = faultapp::InfoAvl<&zrInfoStruct::objectID>;
using zrInfoStructTree = faultapp::InfoTree<&zrInfoStruct::newObjectID>;
using zrInfoStructTreeByOldID = faultapp::InfoTree<&zrInfoStruct::objectID>;
