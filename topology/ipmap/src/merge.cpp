// Two objects found to stand for one device folded into one, and the
// interface objects of access points.
#include <cstdlib>
#include <cstring>
#include <set>

#include "TableRow.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

namespace {

// The database's answer when a list it was asked for would be empty.
constexpr int kNone = 69;

const QZwFieldValue* valueOf(const QZwFieldBindList* l, QZwFieldId id) {
    for (int i = 0; l != nullptr && i < l->count; ++i)
        if (l->fields[i].field_id == id) return l->fields[i].field_val;
    return nullptr;
}

bool sharesProtocol(const QZwFieldValue* a, const QZwFieldValue* b) {
    for (int i = 0; i < b->un.list_val->count; ++i)
        if (Fields::IsInList(a, b->un.list_val->list[i].un.string_val) >= 0) return true;
    return false;
}

bool isList(const QZwFieldValue* v) { return v != nullptr && v->is_list && v->un.list_val != nullptr; }

}  // namespace

QZwObjectId TableRow::mergeObjects(QZwObjectId target, QZwObjectId source) {
    QZwFieldValue* tp = oGetListField(target, Protocol_List_index);
    QZwFieldValue* sp = oGetListField(source, Protocol_List_index);
    // An object of the IP topology has no protocol of its own before its
    // first merge: it takes the source's whole.
    if (!isList(tp) && isList(sp) && !oGetBoolField(target, isXXMAP_index)) {
        QZwDbFreeFieldValue(tp);
        tp = MakeNullValue(qzwStringField);
    }
    if (!isList(tp) || !isList(sp)) {
        QZwDebug(__FILE__, __LINE__);
        QZwDbFreeFieldValue(tp);
        QZwDbFreeFieldValue(sp);
        return 0;
    }
    if (sharesProtocol(tp, sp)) {
        QZwDbFreeFieldValue(tp);
        QZwDbFreeFieldValue(sp);
        return 0;
    }
    QZwFieldBindList* tv = QZwDbGetFieldValues(target);
    QZwFieldBindList* sv = QZwDbGetFieldValues(source);
    // No list field at all is an empty list, not a failure.
    QZwFieldList* all = QZwDbListFields(1);
    QZwFieldList none{0, nullptr};
    bool noFields = all == nullptr && QZwError() == kNone;
    if (tv == nullptr || sv == nullptr || (all == nullptr && !noFields)) {
        QZwDebug(__FILE__, __LINE__);
        QZwDbFreeFieldBindList(tv);
        QZwDbFreeFieldBindList(sv);
        QZwDbFreeFieldList(all);
        QZwDbFreeFieldValue(tp);
        QZwDbFreeFieldValue(sp);
        return 0;
    }
    if (all == nullptr) all = &none;
    bool vertex = oGetBoolField(source, isVertex_index) != 0;
    std::set<QZwFieldId> skip = {lookupId(QZW_Maps_Exist_index), lookupId(QZW_Maps_Managed_index),
                                 lookupId(QZW_isMetaConn_index), lookupId(Selection_Name_index)};
    InitFBL();
    for (int i = 0; i < sp->un.list_val->count; ++i) {
        const char* pname = sp->un.list_val->list[i].un.string_val;
        Protocol p(vertex ? _VERTEX_NAME_BINDING : _GRAPH_NAME_BINDING, pname);
        char* old = oGetStringField(source, p.ProtocolFieldName());
        if (old != nullptr && FindBogus(p, old) == 0) {
            if (SetStringField(old, p.BogusFieldName(), IP_Segment_Name_index) != 0) free(old);
        } else {
            free(old);
        }
        // The symbols of the source stay its own: the survivor's maps draw
        // their own.
        SString withoutMap;
        withoutMap.Equals(" ", static_cast<char*>(p), static_cast<char*>(Protocol::symbolListString), nullptr);
        for (int f = 0; f < all->count; ++f) {
            const char* fname = all->field_list[f].field_name;
            if (fname == nullptr) continue;
            if (strstr(fname, withoutMap) != nullptr || strstr(fname, Protocol::symbolListString) != nullptr)
                skip.insert(all->field_list[f].field_id);
        }
    }
    QZwDbFreeFieldValue(sp);
    QZwDbFreeFieldValue(tp);
    if (all != &none) QZwDbFreeFieldList(all);

    // An object named only by its selection name has no name fields to
    // give up: the database answers "none", which is no failure.
    QZwFieldBindList* names = QZwDbGetNameFieldValues(source);
    QZwFieldBindList noNames{0, nullptr};
    if (names == nullptr && QZwError() == kNone) names = &noNames;
    if (names == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        FreeFBLDynamicStrings();
        QZwDbFreeFieldBindList(tv);
        QZwDbFreeFieldBindList(sv);
        return 0;
    }
    QZwFieldIdList ids{names->count, static_cast<QZwFieldId*>(calloc(names->count + 1, sizeof(QZwFieldId)))};
    for (int i = 0; i < names->count; ++i) ids.field_ids[i] = names->fields[i].field_id;
    if (names->count > 0 && QZwDbUnsetFieldValues(source, &ids) != 1) QZwDebug(__FILE__, __LINE__);
    free(ids.field_ids);
    if (names != &noNames) QZwDbFreeFieldBindList(names);

    oSetSelectionName(source, "");
    SetBoolField(1, XXMAP_isMerged_index);
    oUpdateFields(source);
    uncache(source);
    FreeFBLDynamicStrings();

    QZwFieldId sapList = lookupId(SAP_List_index), protoList = lookupId(Protocol_List_index);
    for (int i = 0; i < sv->count; ++i) {
        QZwFieldId fid = sv->fields[i].field_id;
        const QZwFieldValue* v = sv->fields[i].field_val;
        if (skip.count(fid) || v == nullptr) continue;
        const QZwFieldValue* mine = valueOf(tv, fid);
        if (mine == nullptr) {
            if (QZwDbSetFieldValue(target, fid, v) < 0) QZwDebug(__FILE__, __LINE__);
            continue;
        }
        if (!isList(v) || fid == sapList) continue;
        if (fid == protoList && vertex && addProtocolsFromBindList(target, sv)) continue;
        for (int k = 0; k < v->un.list_val->count; ++k) {
            const QZwListFieldEntry& e = v->un.list_val->list[k];
            if (v->field_type == qzwStringField)
                AppendValToList(target, e.un.string_val, fid);
            else
                AppendValToList(target, e.un.int_val, fid);
        }
    }
    QZwDbFreeFieldBindList(tv);
    QZwDbFreeFieldBindList(sv);
    return source;
}

int TableRow::addProtocolsFromBindList(QZwObjectId obj, const QZwFieldBindList* values) {
    const QZwFieldValue* saps = valueOf(values, lookupId(SAP_List_index));
    const QZwFieldValue* protos = valueOf(values, lookupId(Protocol_List_index));
    if (!isList(saps) || !isList(protos)) return 0;
    for (int i = 0; i < protos->un.list_val->count; ++i) {
        Protocol p(_VERTEX_NAME_BINDING, protos->un.list_val->list[i].un.string_val);
        // A shorter access-point list leaves the later protocols without one.
        int sap = i < saps->un.list_val->count ? saps->un.list_val->list[i].un.int_val : -1;
        addProtocol(obj, p, sap);
    }
    return 1;
}

QZwObjectId TableRow::interfaceBySap(const char* address, Protocol& p) {
    SString hex;
    hex.Equals("0x", address != nullptr ? address : "", nullptr);
    int type = static_cast<vertexProtocol7603Type>(p);
    QZwObjectIdList* l = SearchForObjects(2, SNMP_ifType_index, type, SNMP_ifPhysAddr_index,
                                          static_cast<const char*>(hex));
    QZwObjectId found = 0;
    if (l != nullptr && l->count > 1) {
        Dbg(__FILE__, __LINE__, "TableRow::interfaceBySap", "Duplicate SNMP ifType interfaces detected.", 2);
    } else if (l != nullptr && l->count == 1) {
        found = l->object_ids[0];
        addProtocol(found, *correlationVertexProtocol, type);
    }
    QZwDbFreeObjectIdList(l);
    return found;
}

QZwObjectId TableRow::interfaceByPhysAddr(const char* address) {
    SString hex;
    hex.Equals("0x", address != nullptr ? address : "", nullptr);
    QZwObjectIdList* l = SearchForObjects(1, SNMP_ifPhysAddr_index, static_cast<const char*>(hex));
    QZwObjectId found = 0;
    if (l != nullptr && l->count == 1) {
        found = l->object_ids[0];
        addProtocol(found, *correlationVertexProtocol, oGetEnumField(found, SNMP_ifType_index));
    }
    QZwDbFreeObjectIdList(l);
    return found;
}
