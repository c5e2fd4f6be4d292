// The field tables of the mirrored kinds, their resolution into field ids,
// and the bind lists that carry one update's values.
#include <cstdlib>
#include <cstring>

#include "qzwcat.h"
#include "TableRow.h"
#include "topm_mirror.h"
#include "topo_log.h"

namespace {

// The same figures as kIfListLines and kIfLineSize in topm_mirror.h; change them together, since
// updateIfQZwDbFields formats a line up to kIfLineSize bytes.
constexpr int kNodeListValues = 2000;
constexpr int kNodeListValueSize = 250;

}  // namespace

// Positions must match the IFF_ constants: IFF_STATUS is 3, the "IP Status" entry.
// updateIfQZwDbFields clears some unset flags during a removal and then sets those of address,
// status, isIP and node id back to 1, so these four must start as 1 here.
TopoDbField ifFieldTable[TOPO_IF_FIELDS] = {
    {0, 106, "Selection Name", 0}, {0, 145, "IP Address", 1},    {0, 146, "IP Subnet Mask", 1},
    {0, 147, "IP Status", 1},      {0, 133, "isInterface", 0},   {0, 144, "isIP", 1},
    {0, 206, "isHSRP", 1},         {0, 210, "isISDNBackup", 1},  {0, 173, "SNMP ifType", 1},
    {0, 174, "SNMP ifPhysAddr", 1}, {0, 175, "SNMP ifDescr", 1}, {0, 203, "SNMP ifSpeed", 1},
    {0, 207, "SNMP ifAlias", 1},   {0, 161, "TopM Network ID", 1}, {0, 162, "TopM Segment ID", 1},
    {0, 163, "TopM Node ID", 1},
};

// Ordered as the NETF_ constants. A field that several kinds share, such as "IP Status", has an
// entry in each table and is resolved separately for each.
TopoDbField netFieldTable[TOPO_NET_FIELDS] = {
    {0, 145, "IP Address", 1},         {0, 146, "IP Subnet Mask", 1},       {0, 147, "IP Status", 1},
    {0, 148, "IP Network Name", 1},    {0, 109, "isNetwork", 0},            {0, 144, "isIP", 1},
    {0, 157, "TopM Segment Count", 1}, {0, 159, "TopM Interface Count", 1}, {0, 164, "TopM Default Seg ID", 1},
    {0, 205, "isUnreachable", 1},      {0, 211, "Network Address", 1},
};

// NODEF_IPADDR fixes "IP Address" at position 2; inserting an entry ahead of it would make
// initTopoQZwDbFields cache the wrong id.
TopoDbField nodeFieldTable[TOPO_NODE_FIELDS] = {
    {0, 106, "Selection Name", 1},    {0, 107, "IP Hostname", 1},          {0, 145, "IP Address", 1},
    {0, 146, "IP Subnet Mask", 1},    {0, 147, "IP Status", 1},            {0, 150, "isIPRouter", 1},
    {0, 105, "vendor", 0},            {0, 117, "isNode", 0},               {0, 120, "isConnector", 0},
    {0, 122, "isRouter", 0},          {0, 121, "isBridge", 0},             {0, 123, "isHub", 0},
    {0, 144, "isIP", 1},              {0, 166, "isSNMPSupported", 1},      {0, 168, "SNMP sysDescr", 1},
    {0, 169, "SNMP sysLocation", 1},  {0, 170, "SNMP sysContact", 1},      {0, 171, "SNMP sysObjectID", 1},
    {0, 172, "SNMPAgent", 1},         {0, 176, "isQARM", 1},               {0, 177, "isDORBEN", 1},
    {0, 178, "isVELT", 1},            {0, 159, "TopM Interface Count", 1}, {0, 165, "TopM Interface List", 1},
    {0, 179, "isManager", 1},         {0, 180, "ManagerType", 1},          {0, 181, "isPLOV", 1},
    {0, 182, "isVELTTARN", 1},        {0, 200, "ManagementURL", 1},        {0, 201, "isHTTPSupported", 1},
    {0, 202, "isHTTPManaged", 1},     {0, 204, "hasSerial", 1},            {0, 208, "SNMP ipAddress", 1},
    {0, 209, "isMPLS", 1},            {0, 183, "isKVYR", 1},               {0, 184, "ZVQ SystemName", 1},
    {0, 185, "ZVQ ClustrelName", 1},  {0, 186, "ZVQ TcpipProcName", 1},
};

// Ordered as the SEGF_ constants. An initializer shorter than the declared size still compiles and
// leaves zeroed entries with a null name, so keep the count in step with TOPO_SEG_FIELDS.
TopoDbField segFieldTable[TOPO_SEG_FIELDS] = {
    {0, 147, "IP Status", 1},          {0, 149, "IP Segment Name", 1},   {0, 111, "isSegment", 0},
    {0, 112, "isBusSegment", 0},       {0, 113, "isStarSegment", 0},     {0, 114, "isTokenRingSegment", 0},
    {0, 115, "isFDDIRingSegment", 0},  {0, 116, "isSerialSegment", 0},   {0, 159, "TopM Interface Count", 1},
    {0, 161, "TopM Network ID", 1},
};

TopoDbField topoFieldTable[TOPO_TOPO_FIELDS] = {
    {0, 110, "isInternet", 1},         {0, 144, "isIP", 1},              {0, 156, "TopM Network Count", 1},
    {0, 157, "TopM Segment Count", 1}, {0, 158, "TopM Node Count", 1},   {0, 159, "TopM Interface Count", 1},
    {0, 160, "TopM Gateway Count", 1},
};

QZwFieldBindList* ifBindList = nullptr;
QZwFieldBindList* nodeBindList = nullptr;
QZwFieldBindList* segBindList = nullptr;
QZwFieldBindList* netBindList = nullptr;
QZwFieldBindList* topoBindList = nullptr;
QZwListFieldValue* nodeIfListValue = nullptr;
QZwFieldId nodeIpAddressFieldId = 0;

namespace {

// Takes the pointer by reference and leaves an existing list in place, so later opens reuse the
// process-wide lists instead of leaking them.
void allocOnce(TopoHandle th, QZwFieldBindList*& list, int n) {
    if (list) return;
    list = newFieldBindList(n);
    if (!list) topmOutOfMemory(th);
}

}  // namespace

// Looks up each name as the message catalogue gives it, with the table's name as the default. It
// stops at the first failure: earlier entries keep their new ids and later ones are left as they
// were.
int mapFieldIds(TopoHandle th, TopoDbField* table, int n) {
    for (int i = 0; i < n; ++i) {
        const char* name = _qzwstringMsg(1, table[i].number, table[i].name);
        dblogPrint(th, DBLOG_DEBUG, "Get field id for field: %s", name);
        table[i].id = QZwDbFieldNameToFieldId(name);
        if (table[i].id == 0) {
            topoSetError(th, TOPO_E_FIELDID, QZwError());
            dblogPrint(th, DBLOG_FATAL, "Could not map field %s into QZwFieldId", name);
            return -1;
        }
    }
    return 0;
}

// May run for each handle: field ids are resolved again every time, while the lists and row
// statics are set up once.
int initTopoQZwDbFields(TopoHandle th) {
    // A mirroring handle needs the database open; opening it again is harmless.
    QZwDbInit();
    if (mapFieldIds(th, ifFieldTable, TOPO_IF_FIELDS) < 0) return -1;
    allocOnce(th, ifBindList, TOPO_IF_FIELDS);

    if (mapFieldIds(th, nodeFieldTable, TOPO_NODE_FIELDS) < 0) return -1;
    allocOnce(th, nodeBindList, TOPO_NODE_FIELDS);
    if (!nodeIfListValue) {
        nodeIfListValue = newListFieldValue(kNodeListValues, qzwStringField, kNodeListValueSize);
        if (!nodeIfListValue) topmOutOfMemory(th);
    }
    // Has to follow the mapping of nodeFieldTable, which fills in this id.
    nodeIpAddressFieldId = nodeFieldTable[NODEF_IPADDR].id;

    int r = mapFieldIds(th, segFieldTable, TOPO_SEG_FIELDS);
    // Made before r is tested, so the segment, network and summary lists exist even when their own
    // table fails to resolve; the interface and node lists are made only after theirs succeeded.
    allocOnce(th, segBindList, TOPO_SEG_FIELDS);
    if (r < 0) return -1;
    r = mapFieldIds(th, netFieldTable, TOPO_NET_FIELDS);
    allocOnce(th, netBindList, TOPO_NET_FIELDS);
    if (r < 0) return -1;
    r = mapFieldIds(th, topoFieldTable, TOPO_TOPO_FIELDS);
    allocOnce(th, topoBindList, TOPO_TOPO_FIELDS);
    if (r < 0) return -1;
    // Nodes and interfaces are correlated through the XX Map rows' fields
    // and protocols, set up once per process.
    static bool rowsReady = false;
    // Reached only when all five tables resolved, so a failed open leaves rowsReady false and a
    // later one still does this setup.
    if (!rowsReady) {
        TableRow::initStatics();
        rowsReady = true;
    }
    return 0;
}

// ---- bind lists ----

QZwFieldBindList* newFieldBindList(int n) {
    // Makes three blocks: the list, its bindings and one array of values, with binding i tied to
    // value i for good. Later updates only refill these slots.
    if (n <= 0) return nullptr;
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    auto* fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldBinding)));
    auto* values = static_cast<QZwFieldValue*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldValue)));
    // free accepts null, so whichever of the three allocations succeeded is released here.
    if (!list || !fields || !values) {
        free(list);
        free(fields);
        free(values);
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        values[i].is_list = 0;
        values[i].field_type = qzwIntField;
        fields[i].field_val = &values[i];
    }
    // A new list counts as full, not empty. resetFieldBindList must be called before the first
    // add, or nextBinding refuses it.
    list->count = n;
    list->fields = fields;
    return list;
}

// Only the count goes back to 0; old values stay in the slots until an add overwrites them.
void resetFieldBindList(QZwFieldBindList* list) {
    if (list) list->count = 0;
}

void freeFieldBindList(QZwFieldBindList* list) {
    if (!list) return;
    // The first binding's value pointer is the start of the whole value array, so this one call
    // frees all values. It requires that field_val pointers are never replaced or reordered.
    if (list->fields) free(list->fields[0].field_val);
    free(list->fields);
    free(list);
}

namespace {

// The next free binding, or null (logged) when the list is full.
QZwFieldValue* nextBinding(QZwFieldBindList* list, int capacity, QZwFieldId id) {
    // Capacity must not exceed the size the list was made with. With 16, a count of 15 still takes
    // the last slot and the next add is refused.
    if (!list || list->count >= capacity) {
        dblogPrint(nullptr, DBLOG_ERROR, "Internal Error: too many fields for fieldBindList!");
        return nullptr;
    }
    QZwFieldBinding& b = list->fields[list->count++];
    b.field_id = id;
    // The slot may have carried a list in an earlier update, so the flag is cleared here and
    // addListField sets it again afterwards.
    b.field_val->is_list = 0;
    b.field_val->modified = 1;
    return b.field_val;
}

}  // namespace

int addIntField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value) {
    QZwFieldValue* v = nextBinding(list, capacity, id);
    if (!v) return -1;
    v->field_type = qzwIntField;
    v->un.int_val = value;
    return 0;
}

int addBoolField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value) {
    QZwFieldValue* v = nextBinding(list, capacity, id);
    if (!v) return -1;
    v->field_type = qzwBooleanField;
    // Callers may pass a masked flag: 0x20 is stored as 1.
    v->un.bool_val = value ? 1 : 0;
    return 0;
}

// Keeps the pointer, not a copy, so the text must live until setFieldBindList has run. This is why
// updateIfQZwDbFields frees the selection name only after the write.
int addStringField(QZwFieldBindList* list, int capacity, QZwFieldId id, const char* value) {
    QZwFieldValue* v = nextBinding(list, capacity, id);
    if (!v) return -1;
    v->field_type = qzwStringField;
    v->un.string_val = const_cast<char*>(value);
    return 0;
}

int addEnumField(QZwFieldBindList* list, int capacity, QZwFieldId id, int value) {
    QZwFieldValue* v = nextBinding(list, capacity, id);
    if (!v) return -1;
    v->field_type = qzwEnumField;
    v->un.enum_val = value;
    return 0;
}

// The type given is that of the elements; is_list marks the value as a list of them. The list is
// referenced, not copied, so it must stay unchanged until the write.
int addListField(QZwFieldBindList* list, int capacity, QZwFieldId id, int elementType, QZwListFieldValue* value) {
    QZwFieldValue* v = nextBinding(list, capacity, id);
    if (!v) return -1;
    v->is_list = 1;
    v->field_type = elementType;
    v->un.list_val = value;
    return 0;
}

// Leaves the list filled, so reset it before collecting the next update, as updateIfQZwDbFields
// does before its second write for the address.
int setFieldBindList(TopoHandle th, QZwObjectId objectId, QZwFieldBindList* list) {
    if (!list || list->count == 0) {
        dblogPrint(th, DBLOG_DEBUG, "bind list has a count of 0 so returning ");
        return 0;
    }
    dblogPrint(th, DBLOG_DEBUG, "Set bind list for object id = %d", static_cast<int>(objectId));
    int r = _QZwDbSetFieldValues(0, objectId, list);
    if (r < 0) {
        // Fetched once so that the recorded status and the logged text refer to the same error.
        int err = QZwError();
        topoSetError(th, TOPO_E_QZWDB, err);
        dblogPrint(th, DBLOG_ERROR, "SetFieldValues returned %d for obj %d, QZwError = %d: %s", r,
                   static_cast<int>(objectId), err, QZwErrorMsg(err));
    }
    return r;
}

// ---- list values ----

QZwListFieldValue* newListFieldValue(int n, int type, int size) {
    if (n <= 0) return nullptr;
    auto* v = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    auto* entries = static_cast<QZwListFieldEntry*>(calloc(static_cast<size_t>(n), sizeof(QZwListFieldEntry)));
    if (!v || !entries) {
        free(v);
        free(entries);
        return nullptr;
    }
    v->list = entries;
    // Each entry gets its own zeroed buffer only for strings with a positive size; otherwise
    // entries stay zero and addListFieldString stores pointers.
    if (type == qzwStringField && size > 0) {
        for (int i = 0; i < n; ++i) {
            entries[i].un.string_val = static_cast<char*>(calloc(1, static_cast<size_t>(size)));
            if (!entries[i].un.string_val) {
                // Entry i failed, so only the buffers before it exist to be released.
                for (int j = 0; j < i; ++j) free(entries[j].un.string_val);
                free(entries);
                free(v);
                return nullptr;
            }
        }
    }
    // Starts empty and can take values at once, unlike a new bind list.
    v->count = 0;
    return v;
}

// n is needed because count tells only how many entries are in use, while every preallocated
// buffer has to be freed.
void freeListFieldValue(QZwListFieldValue* value, int n, int type) {
    if (!value) return;
    if (type == qzwStringField)
        for (int i = 0; i < n; ++i) free(value->list[i].un.string_val);
    free(value->list);
    free(value);
}

void resetListFieldValue(QZwListFieldValue* value) {
    if (value) value->count = 0;
}

// A null text still takes up an entry, which then shows whatever its buffer already holds. Longer
// text is cut to size - 1 characters: 249 for a size of 250.
int addListFieldString(QZwListFieldValue* value, int capacity, int size, const char* text) {
    if (!value || value->count >= capacity) {
        dblogPrint(nullptr, DBLOG_ERROR, "Error: too many values for ListFieldValue");
        return -1;
    }
    QZwListFieldEntry& e = value->list[value->count++];
    if (text) {
        // Pass size 0 for a list made without buffers: a reused entry there holds an earlier
        // caller's pointer, which would otherwise be taken for a buffer.
        if (size > 0 && e.un.string_val) snprintf(e.un.string_val, static_cast<size_t>(size), "%s", text);
        else e.un.string_val = const_cast<char*>(text);
    }
    return 0;
}

// Writes into the union that also holds the string pointer, so use it only on lists made without
// string buffers, or the buffer's address is lost.
int addListFieldInt(QZwListFieldValue* value, int capacity, int number) {
    if (!value || value->count >= capacity) {
        dblogPrint(nullptr, DBLOG_ERROR, "Error: too many values for ListFieldValue");
        return -1;
    }
    value->list[value->count++].un.int_val = number;
    return 0;
}
