// The callback registry of the collection API: clientSessionList (one
// clientSession per event) holding cbInfoList (callbacks keyed by collection
// name), typed keyed collections over the BBlAvl engine.
#pragma once

#include "bblavl.h"
#include "qzutil.h"
#include "zrcollection.h"

#include <cstdlib>

// Supplies the key type, the records and the key helpers that the list macro needs, then expands
// the macro into two ordered lists. A lookup goes by event number to a clientSession, then through
// its cbiList by collection name to a cbInfo. Each list call passes through the typed wrappers,
// which hand addresses as void pointers to the BBlAvl engine; the generated element class casts
// them back to compare keys, and the generated ops class provides node memory. Nodes store record
// pointers only, so removing a node leaves its record allocated. mystring, by contrast, frees its
// own text.
class mystring {
public:
    // Leaves a null pointer rather than an empty string, so c_str() gives null until a value is
    // assigned. Destroying such an object is harmless, since free accepts null.
    mystring() : theString(nullptr) {}
    // Not explicit on purpose of use: a plain C string can be passed where a list expects a key,
    // as in GetElement(ZRCOL_ALL_COLLECTIONS, r). The temporary key made that way releases its
    // text when the full call expression ends.
    mystring(const char* s) : theString(strdup_new(s)) {}
    // The copy needs a buffer of its own. With the implicit member-wise copy, both objects would
    // hold one pointer and both destructors would free it.
    mystring(const mystring& o) : theString(strdup_new(o.theString)) {}
    mystring& operator=(const mystring& o) {
        // Self-assignment has to be caught here, because the next step frees theString, which
        // would then also be the source text that strdup_new reads.
        if (this != &o) {
            free(theString);
            theString = strdup_new(o.theString);
        }
        return *this;
    }
    // Pairs with strdup_new, whose result is released with free and not with delete[]. Records
    // that contain a mystring, such as cbInfo, get their name released through this without a
    // destructor of their own.
    ~mystring() { free(theString); }
    // Compares the text through strcmp_new, not the pointers, so two separately built keys with
    // the same characters match.
    bool operator==(const mystring& o) const { return strcmp_new(theString, o.theString) == 0; }
    // Gives the order in which cbInfoList keeps its entries. It rests on the same strcmp_new call
    // as operator==, so for two given strings at most one of the two operators is true;
    // bbCompareKeys depends on that agreement.
    bool operator<(const mystring& o) const { return strcmp_new(theString, o.theString) < 0; }
    // Lends the internal buffer without copying it. The pointer goes stale once this object is
    // assigned from another one or destroyed, so a caller that keeps the text longer must
    // duplicate it.
    const char* c_str() const { return theString; }

    // Owned by this object and either null or a block that free accepts. The member is public, so
    // code that sets it directly must keep to that rule and release the former block first;
    // storing a string literal here would make the destructor call free on memory that was not
    // allocated.
    char* theString;
};

// The key of a registration for all collections; it begins with a space,
// which no collection name may contain.
#define ZRCOL_ALL_COLLECTIONS " _zr_all_collections_vuq"

// One registered callback, filed under the collection it concerns. There is no constructor, so
// after a plain new cbInfo the name is null while callback and callback_data are indeterminate;
// fill in all three before the record goes into a list.
struct cbInfo {
    // The sort key of cbInfoList. The list holds a pointer to this very record, so changing the
    // name while the record is listed would leave its node in the wrong place and make later
    // searches miss it. Remove the record first, then rename it and add it again.
    mystring collectionName;
    zrCollectionCallback callback;
    // Has the type of the first parameter of zrCollectionCallback. The record stores just the
    // pointer and does not free it, so the data must outlive the registration.
    void* callback_data;
    // Equality means the same collection name; callback and callback_data are left out. The
    // generated IsEqualTo uses this operator, so two records for one collection count as equal
    // even when they would call different functions.
    bool operator==(const cbInfo& o) const { return collectionName == o.collectionName; }
};

// cbInfoList is defined only by the macro expansion below, which in turn needs the records
// complete. The forward declaration breaks that circle, as clientSession needs no more than a
// pointer to the list.
class cbInfoList;
struct clientSession {
    // The key of clientSessionList, ordered by numeric value: a session for zrCollectionDeleted
    // (2) comes before one for zrCollectionModified (4). It must stay unchanged while the session
    // is listed, for the same reason as the name in cbInfo.
    zrCollectionEvent event_type;
    // A raw pointer without a destructor behind it. Deleting a clientSession frees neither this
    // list nor the cbInfo records in it, so whoever disposes of a session has to release the
    // records, then the list, then the session.
    cbInfoList* cbiList;
    bool operator==(const clientSession& o) const { return event_type == o.event_type; }
};

// Three-way comparison built from the two mystring operators: negative when a sorts first, 0 on a
// match, 1 otherwise. For "abc" and "abd" the first test already yields -1; with the arguments
// swapped both tests fail and the result is 1.
inline BB_INT bbCompareKeys(const mystring& a, const mystring& b) { return a < b ? -1 : (a == b ? 0 : 1); }
// The overload for event numbers. It compares instead of subtracting, so no pair of int values can
// overflow: 1 against 4 gives -1, 4 against 4 gives 0, and 4 against 1 gives 1.
inline BB_INT bbCompareKeys(int a, int b) { return a < b ? -1 : (a == b ? 0 : 1); }
// The macro body calls bbKeyOf for either record type, and the argument's type picks the overload.
// Returning a reference matters here, because a mystring returned by value would duplicate and
// free the name on every key comparison made in a search.
inline const mystring& bbKeyOf(const cbInfo* r) { return r->collectionName; }
inline int bbKeyOf(const clientSession* r) { return r->event_type; }
// Used by the generated ReplaceData when the incoming record's key differs from the stored one.
// The node keeps its position, so the new record must take over the old key. Example: a node holds
// the record "printers" and is given one named "users"; the new record is renamed to "printers",
// the caller's pointer receives the old record, and the result is false to report the mismatch.
inline void bbSetKey(cbInfo* r, const cbInfo* from) { r->collectionName = from->collectionName; }
// Same role for sessions: replacing a session of event 2 by one of event 4 turns the new session's
// event_type into 2. Its cbiList is not touched.
inline void bbSetKey(clientSession* r, const clientSession* from) { r->event_type = from->event_type; }

// One keyed list class family per (List, Record, Key).
#define ZRCOL_DEFINE_AVL_LIST(List, Rec, Key)                                                          \
    class List##Iterator {                                                                             \
    public:                                                                                            \
        virtual BB_BOOL ApplyTo(Rec** item) = 0;                                                       \
    };                                                                                                 \
    class BBAvlElm_##List : public BBlAvlElm {                                                        \
    public:                                                                                            \
        explicit BBAvlElm_##List(Rec* r) : ivItem(r) {}                                                \
        BBAvlElm_##List(const BBAvlElm_##List& o) : BBlAvlElm(o), ivItem(o.ivItem) {}                  \
        ~BBAvlElm_##List() override {}                                                                 \
        void CopyTo(BBlAvlElm* o) const override { static_cast<BBAvlElm_##List*>(o)->ivItem = ivItem; } \
        void CopyTo(void* d) const override { *static_cast<Rec**>(d) = ivItem; }                       \
        void SwapData(void* d) override {                                                              \
            Rec* t = ivItem;                                                                           \
            ivItem = *static_cast<Rec**>(d);                                                           \
            *static_cast<Rec**>(d) = t;                                                                \
        }                                                                                              \
        BB_BOOL IsEqualTo(const BBlAvlElm* o) const override {                                         \
            return *ivItem == *static_cast<const BBAvlElm_##List*>(o)->ivItem;                         \
        }                                                                                              \
        BB_BOOL IsEqualTo(const void* d) const override { return *ivItem == **static_cast<Rec* const*>(d); } \
        void* GetDataPtr() override { return &ivItem; }                                                \
        const void* GetCDataPtr() const override { return &ivItem; }                                   \
        BB_INT CompareKeyTo(const BBlAvlElm* o) const override {                                       \
            return bbCompareKeys(bbKeyOf(ivItem), bbKeyOf(static_cast<const BBAvlElm_##List*>(o)->ivItem)); \
        }                                                                                              \
        BB_INT CompareKeyToData(const void* d) const override {                                        \
            return bbCompareKeys(bbKeyOf(ivItem), bbKeyOf(*static_cast<Rec* const*>(d)));              \
        }                                                                                              \
        BB_INT CompareKeyToKey(const void* k) const override {                                         \
            return bbCompareKeys(bbKeyOf(ivItem), *static_cast<const Key*>(k));                        \
        }                                                                                              \
        BB_BOOL IsKeyEqualTo(const BBlAvlElm* o) const override { return CompareKeyTo(o) == 0; }       \
        BB_BOOL IsKeyLessThanData(const void* d) const override { return CompareKeyToData(d) < 0; }    \
        BB_BOOL IsKeyLessThanKey(const void* k) const override { return CompareKeyToKey(k) < 0; }      \
        BB_BOOL ReplaceData(void* d) override {                                                        \
            Rec* old = ivItem;                                                                         \
            Rec* in = *static_cast<Rec**>(d);                                                          \
            bool same = bbCompareKeys(bbKeyOf(old), bbKeyOf(in)) == 0;                                 \
            ivItem = in;                                                                               \
            if (!same) bbSetKey(in, old);                                                              \
            *static_cast<Rec**>(d) = old;                                                              \
            return same;                                                                               \
        }                                                                                              \
        static void* operator new(size_t) noexcept { return nullptr; }                                 \
        static void* operator new(size_t, void* at) noexcept { return at; }                            \
        static void operator delete(void*) {}                                                          \
        Rec* ivItem;                                                                                   \
    };                                                                                                 \
    class BBAvlOps_##List : public BBlAvlOps {                                                         \
    public:                                                                                            \
        BBlAvlElm* NewNode(const BBlAvlElm* n) override {                                              \
            void* b = NewBlock(sizeof(BBAvlElm_##List));                                               \
            return b ? new (b) BBAvlElm_##List(*static_cast<const BBAvlElm_##List*>(n)) : nullptr;      \
        }                                                                                              \
        BBlAvlElm* NewNode(const void* d) override {                                                   \
            void* b = NewBlock(sizeof(BBAvlElm_##List));                                               \
            return b ? new (b) BBAvlElm_##List(*static_cast<Rec* const*>(d)) : nullptr;                \
        }                                                                                              \
        void DeleteNode(BBlAvlElm* n) override {                                                       \
            n->~BBlAvlElm();                                                                           \
            DeleteBlock(n, sizeof(BBAvlElm_##List));                                                   \
        }                                                                                              \
        void* NewBlock(BB_SIZE s) override { return BB_Object::operator new(s); }                      \
        void DeleteBlock(void* p, BB_SIZE s) override { BB_Object::operator delete(p, s); }            \
    };                                                                                                 \
    class BBAvlLibIte_##List : public BBlAvlIte {                                                      \
    public:                                                                                            \
        explicit BBAvlLibIte_##List(List##Iterator* i) : ivIterator(i) {}                              \
        BB_BOOL ApplyTo(BBlAvlElm* n) override {                                                       \
            return ivIterator->ApplyTo(static_cast<Rec**>(n->GetDataPtr()));                           \
        }                                                                                              \
                                                                                                       \
    private:                                                                                           \
        List##Iterator* ivIterator;                                                                    \
    };                                                                                                 \
    class BBAvl_##List : public BB_Collection {                                                        \
    public:                                                                                            \
        BBAvl_##List() : BB_Collection(ivLib), ivOps(), ivLib(&ivOps) {}                               \
        BBAvl_##List(const BBAvl_##List& o) : BB_Collection(ivLib, o), ivOps(), ivLib(o.ivLib, &ivOps) {} \
        ~BBAvl_##List() override {}                                                                    \
        BBAvl_##List& operator=(const BBAvl_##List& o) {                                               \
            ivLib = o.ivLib;                                                                           \
            return *this;                                                                              \
        }                                                                                              \
        BB_BOOL AddElement(Rec* r) { return ivLib.AddElement(&r); }                                    \
        BB_BOOL DeleteElement(const Key& k) { return ivLib.DeleteElement(&k); }                        \
        BB_BOOL DeleteCurrent() { return ivLib.DeleteCurrent(); }                                      \
        BB_BOOL DeleteFirst() { return ivLib.DeleteFirst(); }                                          \
        BB_BOOL DeleteLast() { return ivLib.DeleteLast(); }                                            \
        BB_BOOL GetElement(const Key& k, Rec*& r) const { return ivLib.GetElement(&k, &r); }           \
        BB_BOOL GetCurrent(Rec*& r) const { return ivLib.GetCurrent(&r); }                             \
        BB_BOOL GetFirst(Rec*& r) const { return ivLib.GetFirst(&r); }                                 \
        BB_BOOL GetLast(Rec*& r) const { return ivLib.GetLast(&r); }                                   \
        BB_BOOL PointToElement(const Key& k, Rec**& r) const { return ivLib.PointToElement(&k, &r); }  \
        BB_BOOL PointToCurrent(Rec**& r) const { return ivLib.PointToCurrent(&r); }                    \
        BB_BOOL ReplaceElement(Rec*& r) { return ivLib.ReplaceElement(&r); }                           \
        BB_BOOL ReplaceCurrent(Rec*& r) { return ivLib.ReplaceCurrent(&r); }                           \
        BB_BOOL SetCursorToNext() const { return ivLib.SetCursorToNext(); }                            \
        BB_BOOL SetCursorToPrev() const { return ivLib.SetCursorToPrev(); }                            \
        BB_BOOL SetCursorToFirst() const { return ivLib.SetCursorToFirst(); }                          \
        BB_BOOL SetCursorToLast() const { return ivLib.SetCursorToLast(); }                            \
        BB_BOOL SetCursorTo(const BB_CURSOR& c) const { return ivLib.SetCursorCheckedTo(c); }          \
        BB_BOOL LocateElementFwd(const Key& k) const { return ivLib.LocateElementFwdWithKey(&k); }     \
        BB_BOOL LocateElementBwd(const Key& k) const { return ivLib.LocateElementBwdWithKey(&k); }     \
        BB_BOOL Reset() { return ivLib.Reset(); }                                                      \
        BB_CURSOR Cursor() const { return ivLib.Cursor(); }                                            \
        BB_BOOL Empty() const { return ivLib.Empty(); }                                                \
        BB_BOOL Full() const { return ivLib.Full(); }                                                  \
        BB_ULONG NumberOfElements() const { return ivLib.NumberOfElements(); }                         \
        BB_ULONG Capacity() const { return ivLib.Capacity(); }                                         \
        BB_BOOL AllElementsDo(List##Iterator& it) const {                                              \
            BBAvlLibIte_##List a(&it);                                                                 \
            return ivLib.AllElementsDo(a);                                                             \
        }                                                                                              \
        BB_BOOL operator==(const BBAvl_##List& o) const { return ivLib == o.ivLib; }                   \
        BBAvl_##List& operator+=(const BBAvl_##List& o) { return ivLib.Union(o.ivLib), *this; }        \
        BBAvl_##List& operator*=(const BBAvl_##List& o) { return ivLib.Intersection(o.ivLib), *this; } \
        BBAvl_##List& operator-=(const BBAvl_##List& o) { return ivLib.Difference(o.ivLib), *this; }   \
        const BBlAvl& engine() const { return ivLib; }                                                 \
                                                                                                       \
    private:                                                                                           \
        BBAvlOps_##List ivOps;                                                                         \
        BBlAvl ivLib;                                                                                  \
    };                                                                                                 \
    class List : public BB_Collection {                                                                \
    public:                                                                                            \
        List() : BB_Collection(ivLib), ivLib(), ivBasedOn() {}                                         \
        ~List() override {}                                                                            \
        BB_BOOL AddElement(Rec* r) { return Mirror(ivBasedOn.AddElement(r)); }                         \
        BB_BOOL DeleteElement(const Key& k) { return Mirror(ivBasedOn.DeleteElement(k)); }             \
        BB_BOOL GetElement(const Key& k, Rec*& r) const { return Mirror(ivBasedOn.GetElement(k, r)); } \
        BB_BOOL GetFirst(Rec*& r) const { return Mirror(ivBasedOn.GetFirst(r)); }                      \
        BB_BOOL GetCurrent(Rec*& r) const { return Mirror(ivBasedOn.GetCurrent(r)); }                  \
        BB_BOOL ReplaceElement(Rec*& r) { return Mirror(ivBasedOn.ReplaceElement(r)); }                \
        BB_BOOL SetCursorToFirst() const { return Mirror(ivBasedOn.SetCursorToFirst()); }              \
        BB_BOOL SetCursorToNext() const { return Mirror(ivBasedOn.SetCursorToNext()); }                \
        BB_BOOL Reset() { return Mirror(ivBasedOn.Reset()); }                                          \
        BB_BOOL Empty() const { return ivBasedOn.Empty(); }                                            \
        BB_ULONG NumberOfElements() const { return ivBasedOn.NumberOfElements(); }                     \
        BB_BOOL AllElementsDo(List##Iterator& it) const { return ivBasedOn.AllElementsDo(it); }        \
        BB_BOOL operator==(const List& o) const { return ivBasedOn == o.ivBasedOn; }                   \
        BB_BOOL operator!=(const List& o) const { return !(*this == o); }                              \
                                                                                                       \
    private:                                                                                           \
        BB_BOOL Mirror(BB_BOOL r) const {                                                              \
            SetStatus(ivBasedOn.GetStatus());                                                          \
            return r;                                                                                  \
        }                                                                                              \
        BBlCol ivLib;                                                                                  \
        BBAvl_##List ivBasedOn;                                                                        \
    };

// Expanded here because the generated code needs complete records and the helpers declared above.
// In the generated classes, ivOps stands before ivLib so that the engine, destroyed first, can
// still reach the ops object for freeing nodes. Nodes are built by placement new in blocks from
// NewBlock, and DeleteNode runs the destructor and returns the block itself; the plain operator
// new yields null and operator delete does nothing. The outer list copies the inner status through
// Mirror, but Empty, NumberOfElements, AllElementsDo and the comparisons leave its status as it
// was.
ZRCOL_DEFINE_AVL_LIST(cbInfoList, cbInfo, mystring)
ZRCOL_DEFINE_AVL_LIST(clientSessionList, clientSession, int)
