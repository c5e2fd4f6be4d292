// One notification of the graph-topology manager mirrored into one object
// of the object database: the row base that resolves the object, hands the
// notification kind to its table's handler, and keeps the object's protocol
// list parallel with its list of access-point values; the merge of two
// objects that stand for one device; the interfaces of access points.
//
// A row lives for one notification: built from its entry, processed once,
// deleted. A constructor that refuses the entry sets its application
// variable to -1 and the row is not processed.
#pragma once

#include "Fields.h"
#include "zrotentry.h"
#include "zrotsstring.h"

struct QZwMapInfo;
class Protocol;

class TableRow : public virtual Fields {
public:
    explicit TableRow(Entry* e);
    ~TableRow() override;

    // Hands the entry's kind to its handler; a non-zero result becomes the
    // entry's application variable.
    void process();
    // Each returns the object worked on, 0 for nothing done, -1 for a failure.
    virtual QZwObjectId createOrChange() { return 0; }
    virtual QZwObjectId remove() { return 0; }
    virtual QZwObjectId changeStatus() { return 0; }

    void resolveObjectId();
    void resolveObjectId(QZwFieldId fid, OctetString* nameString);
    QZwObjectId createObject();
    void setSelectionName(const char* text) { oSetSelectionName(objectId, text); }
    int updateFields() { return oUpdateFields(objectId); }
    void unsetField(findex i, const char* n = nullptr, QZwFieldId fid = 0) { oUnsetField(objectId, i, n, fid); }
    int getBoolField(findex i, const char* n = nullptr, QZwFieldId fid = 0) {
        return oGetBoolField(objectId, i, n, fid);
    }
    int getIntField(findex i, const char* n = nullptr, QZwFieldId fid = 0) { return oGetIntField(objectId, i, n, fid); }
    int getEnumField(findex i, const char* n = nullptr, QZwFieldId fid = 0) {
        return oGetEnumField(objectId, i, n, fid);
    }

    // The protocol list and its parallel list of access-point values.
    static int addProtocol(QZwObjectId obj, Protocol& p, int sap);
    static int removeProtocol(QZwObjectId obj, Protocol& p);
    static int providesProtocol(QZwObjectId obj, Protocol& p);

    QZwObjectId setStatusFields(int op, int unknown, int avail, int alarm, attributeBitmap mask, attributeBitmap opBit,
                                attributeBitmap unknownBit, attributeBitmap availBit, attributeBitmap alarmBit);
    QZwObjectId setStatusFields(Protocol& p, int op, int unknown, int avail, int alarm, attributeBitmap mask,
                                attributeBitmap opBit, attributeBitmap unknownBit, attributeBitmap availBit,
                                attributeBitmap alarmBit);
    QZwObjectId setStatus(int op, int unknown, int avail, int alarm, attributeBitmap mask, attributeBitmap opBit,
                          attributeBitmap unknownBit, attributeBitmap availBit, attributeBitmap alarmBit,
                          QZwFieldId opFid, QZwFieldId unknownFid, QZwFieldId availFid, QZwFieldId alarmFid,
                          QZwFieldId statusFid);
    int isManaged(const QZwMapInfo* map);

    // Folds source into target; the source, or 0 when nothing was merged
    // (then no object has changed).
    static QZwObjectId mergeObjects(QZwObjectId target, QZwObjectId source);
    static int addProtocolsFromBindList(QZwObjectId obj, const QZwFieldBindList* values);
    static QZwObjectId interfaceBySap(const char* address, Protocol& p);
    static QZwObjectId interfaceByPhysAddr(const char* address);

    // Sets up this layer, Fields and Protocol once per process.
    static void initStatics();
    static void doneWithStatics();
    static Protocol* correlationVertexProtocol;
    // The refusal of a row whose protocol has no configured name.
    static const char* const notConfigured;
    static Protocol* correlationBoxProtocol;

    // The resolved object, after the name field and the name were set.
    QZwObjectId setName(QZwFieldId fid, OctetString* nameString) {
        resolveObjectId(fid, nameString);
        return objectId;
    }
    static bool fromBoolean7603(int v) { return v == TRUE_7603; }
    static boolean7603Type toBoolean7603(int v) { return v == 1 ? TRUE_7603 : FALSE_7603; }

    Entry* entry;
    QZwObjectId objectId = 0;
    QZwFieldId nameFieldId = 0;
    SString name;
    QZwFieldId statusFieldId = 0;

protected:
    void refuse(const char* function, const char* text, unsigned int cl = 4);
    // Refuses a row whose protocol has no configured name or whose name is
    // empty; true when it did.
    bool refuseUnnamed(const char* function, Protocol& p, OctetString* rowName);
    bool isCreate() const { return entry->getNotifId() == gtmCreate; }
    bool isDelete() const { return entry->getNotifId() == gtmDelete; }
};

// The printable text of a non-empty octet string when flag is set, else
// dflt; valid until the next call.
const char* octetStringText(OctetString* s, const char* dflt, int flag);
// The symbol type of the enterprise object identifier that a non-empty
// octet string spells (dotted numbers) when flag is set and the type is
// known and not empty, else dflt.
const char* octetStringSymbolType(OctetString* s, const char* dflt, int flag);
// The entry's application variable as the row code reads and writes it.
inline QZwObjectId applVar(Entry* e) { return e->getApplVarId(); }
inline bool refused(Entry* e) { return e->getApplVarId() == static_cast<uint32_t>(-1); }
