// The root classes of the topology model, Top and CTop, the operation and
// result codes of the attribute handlers and the model's class codes.
//
// Every attribute is read and changed only through its handler: a member
// taking an operation and a reference to the value, giving an 8-bit code.
// Sets cross handlers by their three-word list header, never by copying
// cells.
#pragma once

#include "gtmdn.h"
#include "gtmobjset.h"

enum operationType : int32_t {
    GET = 0, REPLACE = 1, REPL_DEF = 2, INITIALIZE = 3, ADD = 4, REMOVE = 5, LOCAL_ADD = 6, LOCAL_REMOVE = 7,
    LOCAL_REPLACE = 8, LOCAL_REPL_DEF = 9,
};

// Results of the handlers and the correlation routines.
typedef unsigned char handlerReturnCode;
enum : handlerReturnCode {
    HANDLER_DONE = 0, HANDLER_PROPAGATION_FAILED = 1, HANDLER_NO_SUCH_ATTRIBUTE = 5,
    HANDLER_INVALID_VALUE = 6, HANDLER_INVALID_OPERATION = 24, HANDLER_CANNOT = 34,
};

enum modelClassIdType : int32_t {
    ARC7603_ID = 0, GRAPH7603_ID = 1, SIMPLE_CONNECTION7603_ID = 2, VERTEX7603_ID = 3, TOP_ID = 4,
    SINGLE_PEER_CONNECTION_ID = 5, SAP2_ID = 6, COMMUNICATIONS_ENTITY_ID = 7, FUNCTION7603_ID = 8,
    COLLECTION_ID = 9, COMMON7603_ID = 10, SIMPLE_CONNECTION_ID = 11, ARC_ID = 12, VERTEX_ID = 13,
    UNKNOWN_CLASS_ID = 14,
};

enum : uint32_t {
    GTM_MSG_NO_SUCH_ATTRIBUTE = 0x96000002u,
    GTM_MSG_INVALID_VALUE = 0x96000003u,
    GTM_MSG_INVALID_OPERATION = 0x96000004u,
    GTM_MSG_INSTANCE_NOT_FOUND = 0x96800001u,
};

// The attributes Top and CTop share, and their handlers; only the routine
// labels differ.
class TopAttr {
protected:
    TopAttr(const char* const* labels, bool ownsName)
        : packages(nullptr), allomorphs(nullptr), internalObjectDN(nullptr), labels_(labels), ownsName_(ownsName) {}
    ~TopAttr();

public:
    TopAttr(const TopAttr&) = delete;
    TopAttr& operator=(const TopAttr&) = delete;

    handlerReturnCode handleObjectClass(operationType op, ObjectLstSet& value);
    handlerReturnCode handleNameBinding(operationType op, ObjectLstSet& value);
    handlerReturnCode handlePackages(operationType op, ObjectLstSet& value);
    handlerReturnCode handleAllomorphs(operationType op, ObjectLstSet& value);
    handlerReturnCode handleInternalObjectDN(operationType op, Dn*& value);

    static modelClassIdType objectClassFromDn(const Dn* dn);

protected:
    void construct(Dn* dn);
    void destruct();
    // A deletion builder has taken the name: it releases it after the
    // flush, and the object's own parts still read it as they go.
    void handOverName() { ownsName_ = false; }

    ObjectLstSet objectClass;
    ObjectLstSet nameBinding;
    ObjectLstSet* packages;
    ObjectLstSet* allomorphs;
    Dn* internalObjectDN;

private:
    handlerReturnCode handleOptional(operationType op, ObjectLstSet*& attr, ObjectLstSet& value, int label);
    const char* const* labels_;
    // An arc or a connection holds a Top and a CTop on one name; only the
    // CTop releases it.
    bool ownsName_;
};

class Top : public TopAttr {
public:
    explicit Top(Dn* dn, bool ownsName = true);
    virtual ~Top();
};

class CTop : public TopAttr {
public:
    explicit CTop(Dn* dn);
    virtual ~CTop();
};

// The name an object holds (its internal object name), or none.
Dn* GetDN(Top* object);
Dn* GetDN(CTop* object);
