// The object-database field layer of the map application and of the daemon
// that mirrors the graph-topology manager: the fields known by index with
// their cached ids, fields resolved or created by name after a reference
// field, single-field reads and writes, one process-wide pending bind list
// written or searched in one call, list fields edited element by element,
// and the objects found by a name value (with a process-wide cache), made,
// renamed and removed.
//
// Everything is static and unlocked: one thread per process uses it, and the
// pending list is filled and flushed without another user in between.
#pragma once

#include "qzobjectlst.h"
#include "qzwdb.h"
#include "zrotprotocols.h"

class OctetString;
class Protocol;

class Fields {
public:
    enum findex {
        null_index,
        isSimpleConnection_index,
        Protocol_List_index,
        Status_index,
        Operational_State_index,
        Unknown_Status_index,
        Availability_Status_index,
        Alarm_Status_index,
        Management_Extension_index,
        Management_Address_index,
        isArc_index,
        isInterface_index,
        SNMP_ifType_index,
        Location_index,
        isNode_index,
        isGraph_index,
        isRootGraph_index,
        Selection_Name_index,
        IP_Status_index,
        IP_Segment_Name_index,
        IP_Subnet_Mask_index,
        isSNMPSupported_index,
        SAP_List_index,
        TopM_Node_ID_index,
        SNMP_ifPhysAddr_index,
        Protocol_Members_index,
        XXMAP_isDeleted_index,
        XXMAP_isMerged_index,
        isIP_index,
        isVertex_index,
        isBox_index,
        XXMAP_Protocol_index,
        XXMAP_Protocol_z_index,
        XXMAP_Index_Id_index,
        XXMAP_Name_Binding_index,
        XXMAP_Name_a_index,
        XXMAP_Name_z_index,
        XXMAP_Layout_Algorithm_index,
        XXMAP_Merged_index,
        QZW_Maps_Exist_index,
        QZW_Maps_Managed_index,
        QZW_isMetaConn_index,
        isXXMAP_index,
        XXMAP_Merged_By_IP_index,
        XXMAP_isIP_index,
        Gen_SAP_List_index,
        LAST_INDEX
    };

    virtual ~Fields() = default;

    // ---- field ids ---------------------------------------------------------------
    // Looks every known field up once; without "SNMP ifType" the process
    // cannot tell interfaces apart and ends with status 1.
    static void initStatics();
    static void doneWithStatics() {}
    static QZwFieldId lookupId(findex i);
    static const char* lookupName(findex i);
    // Resolution: the cached id, else a lookup of the index's name (of the
    // given name for null_index), never cached.
    static QZwFieldId GetFid(findex i, const char* name = nullptr);
    static QZwFieldId GetFid(const char* name) { return GetFid(null_index, name); }
    // Resolution or creation as a copy of the reference field; the id of a
    // known index is cached.
    static QZwFieldId GetFid(findex i, const char* name, findex ref);
    static QZwFieldId GetFid(const char* name, findex ref) { return GetFid(null_index, name, ref); }
    static QZwFieldId GetFid(findex i, findex ref) { return GetFid(i, nullptr, ref); }
    static QZwFieldId getFieldId(const char* name, findex ref);

    // ---- the pending field bind list -----------------------------------------------
    enum { FBL_CAPACITY = LAST_INDEX };
    static void InitFBL() { fbl.count = 0; }
    static void FreeFBL() { fbl.count = 0; }
    // Frees (free()) the string of every pending string value, then FreeFBL.
    static void FreeFBLDynamicStrings();
    static QZwFieldBinding* FB() { return fb; }
    static QZwFieldBindList* aFBL() { return &fbl; }
    // Appends one binding whose union the caller has filled in the next slot;
    // 0, or -1 when the list is full or the field has no id (nothing added).
    static int setField(findex i, const char* name, findex ref, int type, QZwFieldId fid);
    static int SetIntField(int v, findex i, const char* name = nullptr, findex ref = null_index, QZwFieldId fid = 0);
    static int SetBoolField(int v, findex i, const char* name = nullptr, findex ref = null_index, QZwFieldId fid = 0);
    static int SetStringField(char* v, findex i, const char* name = nullptr, findex ref = null_index,
                              QZwFieldId fid = 0);
    static int SetEnumField(int v, findex i, const char* name = nullptr, findex ref = null_index, QZwFieldId fid = 0);
    static int SetIntField(int v, QZwFieldId fid) { return SetIntField(v, null_index, nullptr, null_index, fid); }
    static int SetBoolField(int v, QZwFieldId fid) { return SetBoolField(v, null_index, nullptr, null_index, fid); }
    static int SetStringField(char* v, QZwFieldId fid) {
        return SetStringField(v, null_index, nullptr, null_index, fid);
    }
    static int SetEnumField(int v, QZwFieldId fid) { return SetEnumField(v, null_index, nullptr, null_index, fid); }
    static int SetStringField(char* v, const char* name, findex ref) {
        return SetStringField(v, null_index, name, ref, 0);
    }
    static int SetBoolField(int v, const char* name, findex ref) { return SetBoolField(v, null_index, name, ref, 0); }
    static int SetIntField(int v, const char* name, findex ref) { return SetIntField(v, null_index, name, ref, 0); }
    static int SetEnumField(int v, const char* name, findex ref) { return SetEnumField(v, null_index, name, ref, 0); }
    static int oUpdateFields(QZwObjectId obj);
    // n pairs (findex, value): an int for integer, boolean and enumeration
    // fields, a const char* for string fields. Null when a field is unknown.
    static QZwObjectIdList* SearchForObjects(int n, ...);

    // ---- one field of one object --------------------------------------------------
    static int oGetIntField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static int oGetIntField(QZwObjectId obj, QZwFieldId fid) { return oGetIntField(obj, null_index, nullptr, fid); }
    static int oGetEnumField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static int oGetEnumField(QZwObjectId obj, QZwFieldId fid) { return oGetEnumField(obj, null_index, nullptr, fid); }
    static int oGetBoolField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static int oGetBoolField(QZwObjectId obj, QZwFieldId fid) { return oGetBoolField(obj, null_index, nullptr, fid); }
    // The caller frees the string with free().
    static char* oGetStringField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static char* oGetStringField(QZwObjectId obj, const char* name, QZwFieldId fid = 0) {
        return oGetStringField(obj, null_index, name, fid);
    }
    // The caller frees the value with QZwDbFreeFieldValue.
    static QZwFieldValue* oGetListField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static QZwFieldValue* oGetListField(QZwObjectId obj, QZwFieldId fid) {
        return oGetListField(obj, null_index, nullptr, fid);
    }
    static int GetListLength(QZwObjectId obj, findex i, const char* name = nullptr);
    static void oSetIntFieldI(QZwObjectId obj, int v, findex i, const char* name = nullptr, findex ref = null_index);
    static void oSetBoolFieldI(QZwObjectId obj, int v, findex i, const char* name = nullptr, findex ref = null_index);
    static void oSetEnumFieldI(QZwObjectId obj, int v, findex i, const char* name = nullptr, findex ref = null_index);
    static void oSetStringFieldI(QZwObjectId obj, const char* v, findex i, const char* name = nullptr,
                                 findex ref = null_index);
    static void oUnsetField(QZwObjectId obj, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static void oUnsetField(QZwObjectId obj, const char* name) { oUnsetField(obj, null_index, name, 0); }
    static void oUnsetField(QZwObjectId obj, QZwFieldId fid) { oUnsetField(obj, null_index, nullptr, fid); }
    void copyField(const char* name, findex i, QZwObjectId from, QZwObjectId to);
    void transferField(const char* name, findex i, QZwObjectId from, QZwObjectId to);
    void CopyField(const char* name, QZwObjectId from, QZwObjectId to) { copyField(name, null_index, from, to); }
    void CopyField(findex i, QZwObjectId from, QZwObjectId to) { copyField(nullptr, i, from, to); }
    void TransferField(const char* name, QZwObjectId from, QZwObjectId to) {
        transferField(name, null_index, from, to);
    }
    void TransferField(findex i, QZwObjectId from, QZwObjectId to) { transferField(nullptr, i, from, to); }

    // ---- list fields ----------------------------------------------------------------
    // A list element's value as the list calls take it: an integer, or a
    // string pointer for type 3.
    union ListVal {
        int i;
        const char* s;
        ListVal(int v) : i(v) {}
        ListVal(const char* v) : s(v) {}
    };
    static QZwFieldValue* MakeNullValue(int type);
    static int IsInList(const QZwFieldValue* list, ListVal v, int type);
    static int IsInList(const QZwFieldValue* list, int v) { return IsInList(list, ListVal(v), 1); }
    static int IsInList(const QZwFieldValue* list, const char* v) { return IsInList(list, ListVal(v), 3); }
    static int IsInList(QZwObjectId obj, ListVal v, findex i, const char* name, QZwFieldId fid, int type);
    static int IsInList(QZwObjectId obj, int v, QZwFieldId fid) { return IsInList(obj, v, null_index, nullptr, fid, 1); }
    static int IsInList(QZwObjectId obj, int v, const char* name) {
        return IsInList(obj, v, null_index, name, 0, 1);
    }
    static int IsInList(QZwObjectId obj, int v, findex i) { return IsInList(obj, v, i, nullptr, 0, 1); }
    static int IsInList(QZwObjectId obj, const char* v, QZwFieldId fid) {
        return IsInList(obj, v, null_index, nullptr, fid, 3);
    }
    static int IsInList(QZwObjectId obj, const char* v, findex i) { return IsInList(obj, v, i, nullptr, 0, 3); }

    static int AppendValToList(QZwObjectId obj, ListVal v, findex i, const char* name, findex ref, QZwFieldId fid,
                               int type);
    static int AppendValToList(QZwObjectId obj, const char* v, QZwFieldId fid) {
        return AppendValToList(obj, v, null_index, nullptr, null_index, fid, 3);
    }
    static int AppendValToList(QZwObjectId obj, int v, QZwFieldId fid) {
        return AppendValToList(obj, v, null_index, nullptr, null_index, fid, 1);
    }
    static int AppendValToList(QZwObjectId obj, const char* v, findex i) {
        return AppendValToList(obj, v, i, nullptr, null_index, 0, 3);
    }
    static int AppendValToList(QZwObjectId obj, int v, findex i) {
        return AppendValToList(obj, v, i, nullptr, null_index, 0, 1);
    }
    static int AppendValToList(QZwObjectId obj, int v, const char* name, findex ref) {
        return AppendValToList(obj, v, null_index, name, ref, 0, 1);
    }
    static int RemoveValFromList(QZwObjectId obj, ListVal v, findex i, const char* name, findex ref, QZwFieldId fid,
                                 int type);
    static int RemoveValFromList(QZwObjectId obj, int v, QZwFieldId fid) {
        return RemoveValFromList(obj, v, null_index, nullptr, null_index, fid, 1);
    }
    static int RemoveValFromList(QZwObjectId obj, int v, findex i) {
        return RemoveValFromList(obj, v, i, nullptr, null_index, 0, 1);
    }
    static int RemoveValFromList(QZwObjectId obj, const char* v, findex i, findex ref) {
        return RemoveValFromList(obj, v, i, nullptr, ref, 0, 3);
    }
    static int RemoveValFromList(QZwObjectId obj, int v, const char* name, findex ref) {
        return RemoveValFromList(obj, v, null_index, name, ref, 0, 1);
    }
    // A position past the end appends.
    static int InsertNthVal(QZwObjectId obj, int v, int pos, findex i, const char* name = nullptr,
                            findex ref = null_index, QZwFieldId fid = 0);
    static int DeleteNthVal(QZwObjectId obj, int pos, findex i, const char* name = nullptr, QZwFieldId fid = 0);
    static int ChangeNthVal(QZwObjectId obj, int pos, int v, findex i, const char* name = nullptr,
                            QZwFieldId fid = 0);

    // ---- objects by name ---------------------------------------------------------------
    enum { CACHE_LISTS = 10000 };
    struct Xxmap_qzwids {
        char* fieldValue;
        QZwObjectId qzwid;
    };
    static QZwObjectId searchQzwid(QZwFieldId fid, const char* value);
    static QZwObjectId find(QZwFieldId fid, const char* value);
    static QZwObjectId Find(Protocol& p, const char* value);
    static QZwObjectId FindBogus(Protocol& p, const char* value);
    static QZwObjectId Find(OctetString* graphProtocol, const char* value);
    static QZwObjectId Find(vertexProtocol7603Type v, const char* value);
    static QZwObjectId Find(int v, const char* value);
    QZwObjectId oCreateObject(QZwFieldId fid, const char* value, const char* fieldName);
    static void oSetSelectionName(QZwObjectId obj, const char* name);
    static void oKillObject(QZwObjectId obj);
    // Drops the object from every cache list (once per list).
    static void uncache(QZwObjectId obj);
    // Map status (1 unknown ... 5 unmanaged) of a row's status attributes.
    static int gtmToQZwStatus(int operationalState, int unknownStatus, int availability, int alarm, int creation);

    static const char* const field_name[LAST_INDEX];
    static QZwFieldId field_id[LAST_INDEX];
    static QZwFieldValue fv[LAST_INDEX];
    static QZwFieldBinding fb[LAST_INDEX];
    static QZwFieldBindList fbl;
};

// One list of cached (name value, object id) pairs per name-field id below
// 10000; set to 1 by the daemon's start-up, which changes what removal does.
extern ObjectLst _qzwidCache[Fields::CACHE_LISTS];
extern int _isGTM;
