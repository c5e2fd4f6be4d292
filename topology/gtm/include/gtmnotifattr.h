// The blocks at the root of every notification builder: the root block,
// the common block that holds the builder link, and one kind block per
// notification kind. Beside the link they carry reference values and lists
// a record could hold; each is reached through a handler that knows only
// GET and INITIALIZE.
//
// A list crosses these handlers by its header: GET gives the caller a view
// of the block's cells, INITIALIZE makes the block a view of the caller's.
// Whichever side ends up holding a view forgets it with restart.
#pragma once

#include "gtmlists.h"

class NotifBaseAttr {
public:
    NotifBaseAttr() = default;
    NotifBaseAttr(const NotifBaseAttr&) = delete;
    NotifBaseAttr& operator=(const NotifBaseAttr&) = delete;
    ~NotifBaseAttr() = default;
    handlerReturnCode handleRef1(operationType op, void*& value);
    handlerReturnCode handleRef2(operationType op, void*& value);

private:
    void* ref1_ = nullptr;
    void* ref2_ = nullptr;
};

// A keyed list followed by one word, and one followed by two.
class ObjectLstKeyedA : public ObjectLstKeyed {
public:
    void* word1 = nullptr;
};
class ObjectLstKeyedB : public ObjectLstKeyedA {
public:
    void* word2 = nullptr;
};

class NotifCommonAttr : public NotifBaseAttr {
public:
    NotifCommonAttr() = default;
    ~NotifCommonAttr() = default;
    // Forgets the object; the name itself is left alone.
    void clearDnLink() { builderLink = nullptr; }

    handlerReturnCode handleSet(operationType op, ObjectLstSet& value);
    handlerReturnCode handleDnLink(operationType op, Dn*& value);
    handlerReturnCode handleKeyedLst1(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef1(operationType op, void*& value);
    handlerReturnCode handleRef2(operationType op, void*& value);
    handlerReturnCode handleKeyedLst2(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef3(operationType op, void*& value);

    // The name of the object whose change the record holds; compared as a
    // pointer. Only a deletion record owns it.
    Dn* builderLink = nullptr;

private:
    ObjectLstSet notifSet_;
    ObjectLstKeyedA keyedLst1_;
    void* ref1_ = nullptr;
    void* ref2_ = nullptr;
    ObjectLstKeyedB keyedLst2_;
    void* ref3_ = nullptr;
};

// True when the record holds an object's change.
inline bool attrNotifEnabled(const NotifCommonAttr* b) { return b != nullptr && b->builderLink != nullptr; }

// The attribute-value-change and state-change blocks share one layout.
class NotifChangeAttr : public virtual NotifCommonAttr {
public:
    handlerReturnCode handleRef1(operationType op, void*& value);
    handlerReturnCode handleSet1(operationType op, ObjectLstSet& value);
    handlerReturnCode handleSet2(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef2(operationType op, void*& value);
    handlerReturnCode handleSet3(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef3(operationType op, void*& value);
    handlerReturnCode handleSet4(operationType op, ObjectLstSet& value);

private:
    void* ref1_ = nullptr;
    ObjectLstSet set1_;
    ObjectLstSet set2_;
    void* ref2_ = nullptr;
    ObjectLstSet set3_;
    void* ref3_ = nullptr;
    ObjectLstSet set4_;
};
class NotifAVCAttr : public NotifChangeAttr {};
class NotifSCAttr : public NotifChangeAttr {};

// So do the creation and deletion blocks.
class NotifLifeAttr : public virtual NotifCommonAttr {
public:
    handlerReturnCode handleRef1(operationType op, void*& value);
    handlerReturnCode handleSet1(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef2(operationType op, void*& value);
    handlerReturnCode handleSet2(operationType op, ObjectLstSet& value);
    handlerReturnCode handleRef3(operationType op, void*& value);
    handlerReturnCode handleSet3(operationType op, ObjectLstSet& value);

private:
    void* ref1_ = nullptr;
    ObjectLstSet set1_;
    void* ref2_ = nullptr;
    ObjectLstSet set2_;
    void* ref3_ = nullptr;
    ObjectLstSet set3_;
};
class NotifOCAttr : public NotifLifeAttr {};
class NotifODAttr : public NotifLifeAttr {};
