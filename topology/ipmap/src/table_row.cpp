// The row base: the row's object, the dispatch by notification kind, the
// parallel protocol and access-point lists, and the status fields.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Map.h"
#include "TableRow.h"
#include "topo_symtypes.h"
#include "qzwapi.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

// Turns one table notification into changes on an object in the QZ database. process() picks the
// handler by notification kind and writes the object id it returns back into the entry, while
// refuse() marks an entry that can't be handled. The protocol methods keep an object's protocol
// list and access-point list parallel by index, and setStatus() merges reported values with stored
// ones before it derives the combined status. initStatics() has to run before the shared
// correlation protocols are used, and doneWithStatics() releases them.
Protocol* TableRow::correlationVertexProtocol = nullptr;
Protocol* TableRow::correlationBoxProtocol = nullptr;
const char* const TableRow::notConfigured =
    "The protocol is not configured.  Please add the protocol to the proper configuration file.";

namespace {

enum { IP_VERTEX_PROTOCOL = 56 };

bool named(Protocol& p) {
    const char* n = p;
    return n != nullptr && *n != '\0';
}

// Whether the open map's program has the type. It refuses a symbol of a
// type it lacks, so a device the table names as such would not be drawn
// at all: the row's default, a plain symbol of its kind, is drawn instead.
// The types are asked once, while a map is open; without one (the
// mirroring daemon, a tool) every type is taken.
bool mapHasType(const char* type) {
    static std::set<std::string>* known = nullptr;
    // The set stays null when no map is open or the list can't be fetched, so a later call asks
    // again. Once filled it is kept for the life of the process.
    if (known == nullptr && Map::mapInfo != nullptr) {
        if (QZwSymbolTypeList* list = QZwListSymbolTypes()) {
            known = new std::set<std::string>;
            for (int i = 0; i < list->count; ++i)
                if (list->symbol_types[i] != nullptr) known->insert(list->symbol_types[i]);
            QZwFreeSymbolTypeList(list);
        }
    }
    return known == nullptr || known->count(type) > 0;
}

}  // namespace

// A text taken from the row is held in one static string, which the next such call overwrites; use
// or copy the result before calling again. With flag 0, or a null or empty string, the default
// pointer itself comes back.
const char* octetStringText(OctetString* s, const char* dflt, int flag) {
    static SString* text = new SString;
    if (!flag || s == nullptr || s->getLen() == 0) return dflt;
    *text = static_cast<char*>(*s);
    return static_cast<char*>(*text);
}

const char* octetStringSymbolType(OctetString* s, const char* dflt, int flag) {
    if (!flag || s == nullptr || s->getLen() == 0) return dflt;
    // The enterprise identifier in its sub-identifiers: a text that is not
    // dotted numbers names no type.
    std::string text(static_cast<char*>(*s));
    std::vector<Objid_t> subids;
    // One leading dot is skipped, so ".1.3.6" and "1.3.6" give the same three sub-identifiers.
    size_t at = text.empty() || text[0] != '.' ? 0 : 1;
    // Parsing stops after 128 sub-identifiers and what follows is ignored, not refused.
    while (at < text.size() && subids.size() < 128) {
        char* end = nullptr;
        unsigned long v = strtoul(text.c_str() + at, &end, 10);
        // Each number has to end at a dot or at the end of the text. "1.3x" fails at the x and
        // "1..3" at the second dot, where no digits are read; "1.3." passes as 1.3.
        if (end == text.c_str() + at || (*end != '.' && *end != '\0') || v > UINT32_MAX) return dflt;
        subids.push_back(static_cast<Objid_t>(v));
        at = static_cast<size_t>(end - text.c_str()) + (*end == '.' ? 1 : 0);
    }
    if (subids.empty()) return dflt;
    const char* type = lookupOidToSym(subids.data(), static_cast<int>(subids.size()));
    return type != nullptr && *type != '\0' && mapHasType(type) ? type : dflt;
}

TableRow::TableRow(Entry* e) : entry(e) {}

TableRow::~TableRow() = default;

// A null text refuses silently. The all-ones id stored in the entry is the mark of a refusal.
void TableRow::refuse(const char* function, const char* text, unsigned int cl) {
    if (text != nullptr) Dbg(__FILE__, __LINE__, function, text, cl);
    entry->setApplVarId(static_cast<uint32_t>(-1));
}

// True means the row has already been refused and logged, so the caller only has to return. The
// protocol is tested first, because without its name no field can be chosen for the object.
bool TableRow::refuseUnnamed(const char* function, Protocol& p, OctetString* rowName) {
    if (!named(p)) {
        refuse(function, notConfigured);
        return true;
    }
    if (rowName == nullptr || rowName->getLen() == 0) {
        refuse(function, "The name of the object is blank.");
        return true;
    }
    return false;
}

void TableRow::process() {
    QZwObjectId r = 0;
    switch (entry->getNotifId()) {
    case gtmCreate:
    case gtmAVC: r = createOrChange(); break;
    case gtmDelete: r = remove(); break;
    case gtmStatus: r = changeStatus(); break;
    default: break;
    }
    // A handler that returns 0 leaves the id already in the entry as it was; kinds without a
    // handler do the same.
    if (r != 0) entry->setApplVarId(r);
}

void TableRow::resolveObjectId() {
    objectId = applVar(entry);
    if (objectId != 0 && !refused(entry)) {
        // The id carried by the entry counts only if the database can still name its object; the
        // name itself is not needed and is freed at once. Otherwise the object is looked up by
        // nameFieldId and name, which must be set by then.
        if (char* sel = QZwDbObjectIdToSelectionName(objectId)) {
            free(sel);
            return;
        }
    }
    objectId = find(nameFieldId, name);
}

void TableRow::resolveObjectId(QZwFieldId fid, OctetString* nameString) {
    nameFieldId = fid;
    name = nameString != nullptr ? static_cast<char*>(*nameString) : "";
    resolveObjectId();
}

QZwObjectId TableRow::createObject() { return oCreateObject(nameFieldId, name, nullptr); }

// Returns the length of the protocol list, whether p was added or already there, and 0 when p has
// no name or the list can't be built. A negative sap means that no access point is known: a new
// entry then stores 0, and an existing one is left alone.
int TableRow::addProtocol(QZwObjectId obj, Protocol& p, int sap) {
    QZwFieldId plist = GetFid(Protocol_List_index, Protocol_List_index);
    if (plist == 0 || !named(p)) return 0;
    QZwFieldValue* v = oGetListField(obj, plist);
    if (v == nullptr || !v->is_list || v->un.list_val == nullptr) {
        QZwDbFreeFieldValue(v);
        v = MakeNullValue(qzwStringField);
        if (v == nullptr) return 0;
    }
    int n = v->un.list_val->count;
    int at = IsInList(v, static_cast<const char*>(p));
    int result = n;
    if (at < 0) {
        // The access-point value goes in first, at the place the protocol
        // is about to take, so that the two lists stay parallel.
        InsertNthVal(obj, sap < 0 ? 0 : sap, n, SAP_List_index, nullptr, SAP_List_index);
        // The enlarged array is only lent to the value for the write. The original list and count
        // go back before the value is freed, so that the library releases its own memory and the
        // array from new[] goes to delete[]. The added string still belongs to p.
        QZwListFieldValue* l = v->un.list_val;
        QZwListFieldEntry* saved = l->list;
        QZwListFieldEntry* grown = new QZwListFieldEntry[n + 1];
        for (int i = 0; i < n; ++i) grown[i] = saved[i];
        grown[n].un.string_val = static_cast<char*>(p);
        grown[n].selected = 0;
        l->list = grown;
        l->count = n + 1;
        if (QZwDbSetFieldValue(obj, plist, v) < 0) QZwDebug(__FILE__, __LINE__);
        l->list = saved;
        l->count = n;
        delete[] grown;
        result = n + 1;
    } else if (sap >= 0) {
        // A list written before the access-point list existed, or one that
        // another process cut short, is padded up to the protocol first.
        int have = GetListLength(obj, SAP_List_index);
        // With one access point stored and the protocol at index 3, places 1 and 2 are filled with
        // -1 and sap is inserted at 3. If the list already reaches past the protocol, the value
        // there is replaced instead.
        for (int i = have; i < at; ++i) InsertNthVal(obj, -1, i, SAP_List_index, nullptr, SAP_List_index);
        if (have <= at)
            InsertNthVal(obj, sap, at, SAP_List_index, nullptr, SAP_List_index);
        else
            ChangeNthVal(obj, at, sap, SAP_List_index);
    }
    QZwDbFreeFieldValue(v);
    return result;
}

// One index, found before anything is deleted, serves both lists; deleting from only one would
// pair the later protocols with the wrong access points. Returns -1 if p has no name or is not
// listed.
int TableRow::removeProtocol(QZwObjectId obj, Protocol& p) {
    if (!named(p)) return -1;
    int at = IsInList(obj, static_cast<const char*>(p), Protocol_List_index);
    if (at < 0) return -1;
    DeleteNthVal(obj, at, Protocol_List_index);
    return DeleteNthVal(obj, at, SAP_List_index);
}

// Looks for the number of p among the object's own access points first. Failing that, it rebuilds
// each listed protocol from its stored name, to learn which field holds the protocols it provides,
// and searches that field until one matches.
int TableRow::providesProtocol(QZwObjectId obj, Protocol& p) {
    int number = static_cast<vertexProtocol7603Type>(p);
    if (IsInList(obj, number, SAP_List_index) >= 0) return 1;
    QZwFieldValue* v = oGetListField(obj, Protocol_List_index);
    int found = 0;
    if (v != nullptr && v->is_list && v->un.list_val != nullptr)
        for (int i = 0; i < v->un.list_val->count && !found; ++i) {
            Protocol q(_VERTEX_NAME_BINDING, v->un.list_val->list[i].un.string_val);
            QZwFieldId provided = GetFid(q.SAPProtocolsProvidedListFieldName());
            if (provided != 0 && IsInList(obj, number, provided) >= 0) found = 1;
        }
    QZwDbFreeFieldValue(v);
    return found;
}

// A value whose bit is in mask is written; any other is read back from the object. A notification
// that carries only the operational state is thus combined with the stored unknown, availability
// and alarm values. With none of the four bits set, the combined status field is left alone.
QZwObjectId TableRow::setStatus(int op, int unknown, int avail, int alarm, attributeBitmap mask,
                                attributeBitmap opBit, attributeBitmap unknownBit, attributeBitmap availBit,
                                attributeBitmap alarmBit, QZwFieldId opFid, QZwFieldId unknownFid,
                                QZwFieldId availFid, QZwFieldId alarmFid, QZwFieldId statusFid) {
    if (objectId == 0) {
        Dbg(__FILE__, __LINE__, "TableRow::setStatus", "Object not found.", 4);
        return 0;
    }
    InitFBL();
    if (mask & opBit)
        SetEnumField(op, opFid);
    else
        op = oGetEnumField(objectId, opFid);
    // The database keeps a boolean while the status calculation takes TRUE_7603 or FALSE_7603, so
    // the value is converted in both directions.
    if (mask & unknownBit)
        SetBoolField(unknown == TRUE_7603, unknownFid);
    else
        unknown = oGetBoolField(objectId, unknownFid) ? TRUE_7603 : FALSE_7603;
    if (mask & availBit)
        SetIntField(avail, availFid);
    else
        avail = oGetIntField(objectId, availFid);
    if (mask & alarmBit)
        SetIntField(alarm, alarmFid);
    else
        alarm = oGetIntField(objectId, alarmFid);
    // A value never set reads as -1; as a bit set it would claim every bit.
    if (avail < 0) avail = 0;
    if (alarm < 0) alarm = 0;
    if (mask & (opBit | unknownBit | availBit | alarmBit))
        SetEnumField(gtmToQZwStatus(op, unknown, avail, alarm, isCreate()), statusFid);
    updateFields();
    FreeFBL();
    return objectId;
}

QZwObjectId TableRow::setStatusFields(int op, int unknown, int avail, int alarm, attributeBitmap mask,
                                      attributeBitmap opBit, attributeBitmap unknownBit, attributeBitmap availBit,
                                      attributeBitmap alarmBit) {
    return setStatus(op, unknown, avail, alarm, mask, opBit, unknownBit, availBit, alarmBit,
                     lookupId(Operational_State_index), lookupId(Unknown_Status_index),
                     lookupId(Availability_Status_index), lookupId(Alarm_Status_index), lookupId(Status_index));
}

// Same merge as above, but into fields named by the protocol, so that an object with several
// protocols can hold a status for each.
QZwObjectId TableRow::setStatusFields(Protocol& p, int op, int unknown, int avail, int alarm, attributeBitmap mask,
                                      attributeBitmap opBit, attributeBitmap unknownBit, attributeBitmap availBit,
                                      attributeBitmap alarmBit) {
    return setStatus(op, unknown, avail, alarm, mask, opBit, unknownBit, availBit, alarmBit,
                     GetFid(p.OperationalStateFieldName(), Operational_State_index),
                     GetFid(p.UnknownStatusFieldName(), Unknown_Status_index),
                     GetFid(p.AvailabilityStatusFieldName(), Alarm_Status_index),
                     GetFid(p.AlarmStatusFieldName(), Alarm_Status_index), GetFid(p.StatusFieldName(), Status_index));
}

// Answers 0 if the row's status field, the object status or the compound status is 5. A row
// without an object, or one whose map information can't be read, counts as managed.
int TableRow::isManaged(const QZwMapInfo* map) {
    if (objectId == 0) return 1;
    if (statusFieldId != 0 && oGetEnumField(objectId, statusFieldId) == 5) return 0;
    QZwObjectInfo* info = QZwGetObjectInfo(map, objectId);
    if (info == nullptr) {
        QZwDebugNF(__FILE__, __LINE__);
        return 1;
    }
    int managed = info->object_status == 5 || info->compound_status == 5 ? 0 : 1;
    // The field values have their own release call and must go before the structure that points to
    // them.
    QZwDbFreeFieldBindList(info->field_values);
    free(info);
    return managed;
}

// The order matters: Protocol takes a field id looked up after Fields is ready, and the box
// protocol is built from the name of the vertex protocol. The null tests let a repeated call keep
// the existing two.
void TableRow::initStatics() {
    Fields::initStatics();
    Protocol::initStatics(lookupId(SNMP_ifType_index));
    if (correlationVertexProtocol == nullptr) correlationVertexProtocol = new Protocol(IP_VERTEX_PROTOCOL);
    if (correlationBoxProtocol == nullptr)
        correlationBoxProtocol = new Protocol(_GRAPH_NAME_BINDING, static_cast<char*>(*correlationVertexProtocol));
}

// The pointers are cleared so that a later initStatics() builds both protocols again. Protocol is
// shut down before Fields, the reverse of the start.
void TableRow::doneWithStatics() {
    delete correlationVertexProtocol;
    delete correlationBoxProtocol;
    correlationVertexProtocol = correlationBoxProtocol = nullptr;
    freeOidToSym();
    Protocol::doneWithStatics();
    Fields::doneWithStatics();
}
