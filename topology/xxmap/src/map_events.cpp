// The map's own events and the operator's requests the application
// answers, and the input of the manager's notifications.
#include <sysexits.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "GTMNotify.h"
#include "Map.h"
#include "MapCallbacks.h"
#include "Symbol.h"
#include "qzcat.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

// The application's node-like objects: vertices and boxes.
bool isApplicationObject(QZwObjectId obj) {
    // Only a return of exactly 1 counts, so any other value leaves the object out. An object that
    // is just a graph or an arc is not node-like here.
    return Fields::oGetBoolField(obj, Fields::isVertex_index) == 1 || Fields::oGetBoolField(obj, Fields::isBox_index) == 1;
}

// The null test comes first, so callers may pass a connection end that was not given.
bool ours(const QZwSymbolInfo* s) { return s != nullptr && Symbol::hasApplication(&s->apps); }

// The symbol-list field of one of obj's protocols that shows endSymbol on
// the map also lists symbol, the connection end drawn inside it.
void recordMetaConnectionEnd(QZwObjectId obj, QZwSymbolId endSymbol, QZwSymbolId symbol, const QZwMapInfo* map) {
    // Protocols are tried in list order and the search stops at the first whose field already
    // holds endSymbol. If none holds it, nothing is written.
    QZwFieldValue* protocols = Fields::oGetListField(obj, Fields::Protocol_List_index);
    if (protocols == nullptr) {
        Dbg(__FILE__, __LINE__, "recordMetaConnectionEnd", "Cannot determine the protocol of the object.", 4);
        return;
    }
    // A vertex gives binding 1 and a box 0. The binding goes into the Protocol that builds the
    // field name, so the wrong one would look in another field.
    const int binding = Fields::oGetBoolField(obj, Fields::isVertex_index) == 1 ? 1 : 0;
    // A value that is not a list skips the loop but still reaches the free below.
    for (int i = 0; protocols->is_list && i < protocols->un.list_val->count; ++i) {
        const char* name = protocols->un.list_val->list[i].un.string_val;
        if (name == nullptr) continue;
        Protocol p(static_cast<nameBinding7603Type>(binding), name);
        QZwFieldId fid = Fields::GetFid(p.SymbolListFieldName(map->map_name));
        // Field id 0 means there is no such field for this map. IsInList finds a symbol at
        // position 0 too, hence >= 0.
        if (fid != 0 && Fields::IsInList(obj, static_cast<int>(endSymbol), fid) >= 0) {
            Fields::AppendValToList(obj, static_cast<int>(symbol), fid);
            break;
        }
    }
    QZwDbFreeFieldValue(protocols);
}

// A meta-connection symbol with its first end always given.
void normaliseEnds(QZwConnInfo& c) {
    // Ends (0, 57) become (57, 0), while (12, 57) and (0, 0) stay as they are. Callers then need
    // to test only endpoint2_id for 0.
    if (c.endpoint1_id == 0) {
        c.endpoint1_id = c.endpoint2_id;
        c.endpoint2_id = 0;
    }
}

}  // namespace

int xxmap_mapOpenCallback(void* userData, int, QZwMapInfo*, QZwFieldBindList*) {
    // The event's own map info is not used: openMap frees the one held, fetches a new one and
    // resynchronizes.
    if (userData != nullptr) static_cast<Map*>(userData)->openMap();
    return 0;
}

int xxmap_mapCloseCallback(void* userData, int, QZwMapInfo* map, long) {
    // Without a pending event 1 the registrations stay, so a later open still reaches this Map.
    // The close is acknowledged in either case.
    if (QZwPeekQZwEvent(1) > 0 && userData != nullptr) static_cast<Map*>(userData)->unregisterCallbacks();
    if (QZwAckMapClose(map, 0) < 0) QZwDebug(__FILE__, __LINE__);
    return 0;
}

int xxmap_queryAppConfigCallback(void*, int, QZwMapInfo* map, QZwFieldBindList* values) {
    const char* text = _qzwMsg(1, 1,
                               "The values that you entered are valid.  Press OK to continue.  NOTE: If you are "
                               "changing the existing map configuration, it may take a long time since the entire "
                               "map must be read.");
    if (QZwVerifyAppConfigChange(map, values, 1, text) < 0) QZwDebug(__FILE__, __LINE__);
    return 0;
}

int xxmap_confirmManageObjectsCallback(void* userData, int, QZwMapInfo* map, QZwObjectList* objects) {
    // 11 is 8 + 2 + 1, the flags resynchronize also gives arcs. refreshObjects first removes
    // objects marked deleted or merged, and sets their ids to 0 in this same list.
    if (userData != nullptr && map != nullptr && objects != nullptr && objects->count > 0)
        static_cast<Map*>(userData)->refreshObjects(objects, 11);
    return 0;
}

int xxmap_confirmUnacknowledgeObjectsCallback(void* userData, int, QZwMapInfo* map, QZwObjectList* objects) {
    if (userData != nullptr && map != nullptr && objects != nullptr && objects->count > 0)
        static_cast<Map*>(userData)->refreshObjects(objects, 1);
    return 0;
}

int xxmap_confirmCreateSymbolsCallback(void* userData, int, QZwMapInfo* map, QZwSymbolList* symbols) {
    if (userData == nullptr || map == nullptr || symbols == nullptr) return 0;
    Map* m = static_cast<Map*>(userData);
    // One list gathers the parents for all the symbols, so that they are refreshed after the last
    // merged object has been handled.
    ObjectLst parents;
    for (int i = 0; i < symbols->count; ++i) {
        const QZwObjectId obj = symbols->symbols[i].object.object_id;
        if (QZwFieldValue* merged = Fields::oGetListField(obj, Fields::XXMAP_Merged_index)) {
            for (int k = 0; merged->is_list && k < merged->un.list_val->count; ++k)
                m->deleteMergedObject(static_cast<QZwObjectId>(merged->un.list_val->list[k].un.int_val), &parents);
            QZwDbFreeFieldValue(merged);
        }
        // The marks go only after the ids have been read from the list. This event is registered
        // for objects with XXMAP_Merged_By_IP set, so clearing it keeps a later symbol of the
        // object from repeating the work.
        Fields::oUnsetField(obj, Fields::XXMAP_Merged_index);
        Fields::oUnsetField(obj, Fields::XXMAP_Merged_By_IP_index);
    }
    // With flags 1 the parents are refreshed with 3, since processMergedObjects adds 2. An empty
    // parent list returns at once.
    m->processMergedObjects(&parents, 1);
    return 0;
}

int xxmap_confirmCreateMetaConnectionCallback(void*, int, QZwMapInfo* map, QZwSubmapInfo*, QZwSymbolInfo* meta,
                                              QZwSymbolInfo* first, QZwSymbolInfo* second) {
    if (map == nullptr || meta == nullptr || (first == nullptr && second == nullptr)) return 0;
    bool firstCounts = ours(first) && isApplicationObject(first->object.object_id);
    bool secondCounts = ours(second) && isApplicationObject(second->object.object_id);
    if (!firstCounts && !secondCounts) return 0;
    // This changes the event's own structure, and the endpoint ids read below rely on the new
    // order.
    normaliseEnds(meta->var_un.conninfo);
    QZwSymbolInfo* end1 = QZwGetSymbolInfo(map, meta->var_un.conninfo.endpoint1_id);
    if (end1 == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    // At least one end was given, so first is not null after this. Each flag must move with its
    // pointer.
    if (first == nullptr) {
        std::swap(first, second);
        std::swap(firstCounts, secondCounts);
    }
    // The event's ends may come in the other order than the symbol's. If endpoint1 shows object 9
    // while first is object 12 and second is 9, they swap, and 9 is recorded under endpoint1. With
    // no second, first becomes null here, hence the null tests below.
    if (end1->object.object_id != first->object.object_id) {
        std::swap(first, second);
        std::swap(firstCounts, secondCounts);
    }
    QZwFreeSymbolInfo(end1);
    if (firstCounts && first != nullptr) recordMetaConnectionEnd(first->object.object_id, meta->var_un.conninfo.endpoint1_id, first->symbol_id, map);
    if (secondCounts && second != nullptr)
        recordMetaConnectionEnd(second->object.object_id, meta->var_un.conninfo.endpoint2_id, second->symbol_id, map);
    return 0;
}

int xxmap_confirmConnectSymbolCallback(void*, int, QZwMapInfo* map, QZwSymbolInfo* connection, QZwObjectInfo* end1,
                                       QZwObjectInfo* end2, QZwFieldBindList*, QZwFieldBindList*) {
    // Meta-connections are left to the create callback; this one handles a plain connection drawn
    // inside the submap of one.
    if (map == nullptr || connection == nullptr || (end1 == nullptr && end2 == nullptr) || connection->var_un.conninfo.is_meta_conn)
        return 0;
    const bool end1Counts = end1 != nullptr && isApplicationObject(end1->object_id);
    const bool end2Counts = end2 != nullptr && isApplicationObject(end2->object_id);
    if (!end1Counts && !end2Counts) return 0;
    QZwSubmapInfo* submap = QZwGetSubmapInfo(map, connection->submap_id);
    if (submap == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    // The parent id is copied out before the submap record is freed.
    const QZwObjectId parent = submap->parent_object_id;
    QZwFreeSubmapInfo(submap);
    if (parent == 0 || Fields::oGetBoolField(parent, Fields::QZW_isMetaConn_index) != 1) return 0;
    QZwSymbolList* metas = QZwGetSymbolsByObject(map, parent);
    if (metas == nullptr || metas->count == 0) {
        if (metas == nullptr) QZwDebug(__FILE__, __LINE__);
        else QZwFreeSymbolList(metas);
        return 0;
    }
    // Working copies: reordering their ends leaves the event's connection and the symbol list
    // unchanged. Only the first symbol of the meta-connection is used.
    QZwSymbolInfo meta = metas->symbols[0];
    QZwSymbolInfo conn = *connection;
    normaliseEnds(conn.var_un.conninfo);
    normaliseEnds(meta.var_un.conninfo);
    QZwSymbolInfo* c1 = QZwGetSymbolInfo(map, conn.var_un.conninfo.endpoint1_id);
    QZwSymbolInfo* c2 = conn.var_un.conninfo.endpoint2_id != 0 ? QZwGetSymbolInfo(map, conn.var_un.conninfo.endpoint2_id) : nullptr;
    QZwSymbolInfo* m1 = nullptr;
    QZwSymbolInfo* m2 = nullptr;
    if (c1 == nullptr && c2 == nullptr) QZwDebug(__FILE__, __LINE__);
    // Setting a freed end to null keeps the loop at the end from freeing it again.
    if (c1 != nullptr && !ours(c1)) { QZwFreeSymbolInfo(c1); c1 = nullptr; }
    if (c2 != nullptr && !ours(c2)) { QZwFreeSymbolInfo(c2); c2 = nullptr; }
    // If just one end is the application's, it is moved to c1, so a null c1 means there is nothing
    // to record.
    if (c1 == nullptr) std::swap(c1, c2);
    if (c1 != nullptr) {
        m1 = QZwGetSymbolInfo(map, meta.var_un.conninfo.endpoint1_id);
        m2 = meta.var_un.conninfo.endpoint2_id != 0 ? QZwGetSymbolInfo(map, meta.var_un.conninfo.endpoint2_id) : nullptr;
        if (m1 == nullptr) QZwDebug(__FILE__, __LINE__);
    }
    if (c1 != nullptr && m1 != nullptr) {
        const QZwObjectId given = end1 != nullptr ? end1->object_id : end2->object_id;
        // Both pairs are lined up on the given object separately. If given is 9, m1 shows 12 and
        // c1 shows 9, only m1 and m2 swap. Either swap may bring a null to the front.
        if (given != m1->object.object_id) std::swap(m1, m2);
        if (c1->object.object_id != given) std::swap(c1, c2);
        const bool givenCounts = end1 != nullptr ? end1Counts : end2Counts;
        if (givenCounts && m1 != nullptr && c1 != nullptr)
            recordMetaConnectionEnd(given, m1->symbol_id, c1->symbol_id, map);
        // With end1 missing, end2 was already the given object and has been recorded above, so
        // this needs both.
        if (end1 != nullptr && end2 != nullptr && end2Counts && m2 != nullptr && c2 != nullptr)
            recordMetaConnectionEnd(end2->object_id, m2->symbol_id, c2->symbol_id, map);
    }
    // The swaps only exchanged pointers, so each record still held is freed once.
    for (QZwSymbolInfo* s : {c1, c2, m1, m2})
        if (s != nullptr) QZwFreeSymbolInfo(s);
    QZwFreeSymbolList(metas);
    return 0;
}

void GTMNotifyCallback(int, void*) {
    EntryLst* entries = new EntryLst;
    // A missing table takes the same path as a failed query: the process exits.
    gtmReturnCode rc = XXMap::topoTable != nullptr ? XXMap::topoTable->queryNotify(*entries) : -1;
    if (rc != 0) {
        GtmDebugLog(__FILE__, __LINE__);
        Dbg(__FILE__, __LINE__, "GTMNotifyCallback", "Fatal Error.  Lost connection to dadi.", 8);
        delete entries;
        // The manager's codes do not survive an 8-bit exit status (the
        // loss of the session would read as success): the status that
        // tells the map program the manager is gone, so that it says so
        // and starts XX Map again once the manager may be back.
        Map::exitApplication(EX_TEMPFAIL);
    }
    entries->reset();
    // A burst of status changes costs the map one request.
    Symbol::beginStatusBatch();
    while (Entry* e = (*entries)++) {
        e->logToTracectl("GTMNotifyCallback()     Received notifyEntry");
        GTMNotifyToMap(e);
    }
    Symbol::endStatusBatch();
    delete entries;
    // Runs once per burst, after the last entry and after the status batch has ended.
    Symbol::flush();
    Map::clearSubmapsToSynch();
}
