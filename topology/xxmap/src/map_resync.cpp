// Bringing an opened map in step with the manager: the objects the
// application marked deleted or merged while the map was closed leave it,
// the merge marks are reset, the manager's graphs rebuild the root submap,
// the arcs are placed again and the vertices take the labels and statuses
// they hold.
// Also the refresh of objects a map confirmation hands over, and of the
// parents of merged objects.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GraphMap.h"
#include "Map.h"
#include "NotifySemaphore.h"
#include "Symbol.h"
#include "VertexMap.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "walk_rows.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

// The ids of an object-id list appended to out; the list is freed.
void take(QZwObjectIdList* list, std::vector<QZwObjectId>& out) {
    if (list == nullptr) return;
    for (int i = 0; i < list->count; ++i) out.push_back(list->object_ids[i]);
    QZwDbFreeObjectIdList(list);
}

int deleteAll(std::vector<QZwSymbolId>& ids) {
    if (ids.empty()) return 0;
    QZwSymbolIdList list{static_cast<int>(ids.size()), ids.data()};
    int rc = QZwDeleteSymbols(Map::mapInfo, &list);
    if (rc < 0) QZwDebug(__FILE__, __LINE__);
    return rc;
}

void deleteChildSubmap(QZwObjectId obj) {
    QZwObjectInfo* info = QZwGetObjectInfo(Map::mapInfo, obj);
    if (info == nullptr) return;
    if (info->child_submap_id != 0 && QZwDeleteSubmap(Map::mapInfo, info->child_submap_id) < 0)
        QZwDebug(__FILE__, __LINE__);
    QZwFreeObjectInfo(info);
}

// The graph objects the manager wants shown, in its order; false when the
// manager could not be asked.
bool graphsToShow(std::vector<QZwObjectId>& out) {
    if (XXMap::topoTable == nullptr) return false;
    Entry query;
    query.setTableId(graphTableId);
    query.setNotifId(gtmGetSynchGraphs);
    EntryLst answer;
    gtmReturnCode rc = XXMap::topoTable->queryEntry(query, answer, gtmQueryTable);
    GtmDebugLog(__FILE__, __LINE__);
    if (rc != 0) return false;
    answer.reset();
    while (Entry* e = answer++) {
        graphEntryType& g = e->getRow().graphEntry;
        if (g.graphName == nullptr) continue;
        QZwObjectId obj = Fields::Find(g.graphProtocol, static_cast<char*>(*g.graphName));
        if (obj != 0) out.push_back(obj);
    }
    return true;
}

}  // namespace

void Map::resynchronize() {
    static const char* const fn = "Map::resynchronize";
    beginMapSync();
    if (!_isGTM && !lockNotifySemaphore(_semaphoreAddr)) {
        Dbg(__FILE__, __LINE__, fn, "Error in semaphore lock", 4);
        endMapSync();
        return;
    }
    std::vector<QZwObjectId> stale;
    take(SearchForObjects(1, XXMAP_isDeleted_index, 1), stale);
    take(SearchForObjects(1, XXMAP_isMerged_index, 1), stale);
    std::vector<QZwSymbolId> symbols;
    for (QZwObjectId obj : stale) {
        QZwSymbolList* own = QZwGetSymbolsByObject(mapInfo, obj);
        if (own != nullptr && own->count > 0) {
            for (int i = 0; i < own->count; ++i) symbols.push_back(own->symbols[i].symbol_id);
        } else if (own != nullptr || QZwDebugNF(__FILE__, __LINE__) == 0) {
            deleteChildSubmap(obj);
        }
        if (own != nullptr) QZwFreeSymbolList(own);
    }
    deleteAll(symbols);
    for (QZwObjectId obj : stale) oKillObject(obj);
    std::vector<QZwObjectId> merged;
    take(SearchForObjects(1, XXMAP_Merged_By_IP_index, 1), merged);
    for (QZwObjectId obj : merged) {
        oUnsetField(obj, XXMAP_Merged_By_IP_index);
        oUnsetField(obj, XXMAP_Merged_index);
    }
    if (!_isGTM && !unlockNotifySemaphore(_semaphoreAddr)) {
        Dbg(__FILE__, __LINE__, fn, "Error in msem_unlock", 4);
        endMapSync();
        return;
    }
    std::vector<QZwObjectId> graphs;
    // Without the manager's answer nothing says which root symbols are
    // stale: deleting them all would empty the map of a station whose
    // manager is only slow, so the map is left as it is.
    if (!graphsToShow(graphs)) {
        Dbg(__FILE__, __LINE__, fn, "The graphs to show could not be read from dadi.", 4);
        endMapSync();
        return;
    }
    const bool writable = mapInfo->permissions == 2;
    {
        WalkRows rows;
        Symbol root(mapInfo->root_submap_id);
        for (QZwObjectId g : graphs) {
            GraphMap::synchGraphObject(g, mapInfo->root_submap_id, writable ? &root : nullptr, 3);
            Symbol::flush();
        }
        if (writable) root.deleteSymbols();
    }
    // The label a vertex row holds came by a change of the vertex, later
    // than the label its member rows were given when it was put in its
    // graphs, which the walk above set: the vertex's own goes over it.
    if (writable) VertexMap::synchLabels();
    // Every arc once more: this pass fills the own submaps of the arcs no
    // member arc above filled.
    QZwFieldValue one{};
    one.field_type = qzwBooleanField;
    one.is_list = 0;
    one.un.bool_val = 1;
    QZwFieldBinding binding{GetFid(isArc_index), &one};
    QZwFieldBindList byArc{1, &binding};
    std::vector<QZwObjectId> arcs;
    take(QZwDbListObjectsByFieldValues(&byArc), arcs);
    for (QZwObjectId arc : arcs)
        if (oGetBoolField(arc, isArc_index) == 1) refreshObjectByKind(arc, 0, nullptr, 11);
    // A vertex's status changed while no XX Map listened (the map closed,
    // or this one still starting) came as a notification to nobody: its
    // icons take the status the object holds now.
    std::vector<QZwObjectId> vertices;
    take(SearchForObjects(1, isVertex_index, 1), vertices);
    for (QZwObjectId v : vertices) refreshObjectByKind(v, 0, nullptr, 1);
    endMapSync();
}

void Map::refreshObjects(QZwObjectList* objects, int flags) {
    if (objects == nullptr) return;
    beginMapSync();
    std::vector<QZwSymbolId> symbols;
    std::vector<QZwObjectId> gone;
    for (int i = 0; i < objects->count; ++i) {
        QZwObjectInfo& o = objects->objects[i];
        if (oGetBoolField(o.object_id, XXMAP_isDeleted_index) != 1 && oGetBoolField(o.object_id, XXMAP_isMerged_index) != 1)
            continue;
        QZwSymbolList* own = QZwGetSymbolsByObject(mapInfo, o.object_id);
        if (own == nullptr) {
            QZwDebug(__FILE__, __LINE__);
            continue;
        }
        for (int k = 0; k < own->count; ++k) symbols.push_back(own->symbols[k].symbol_id);
        QZwFreeSymbolList(own);
        gone.push_back(o.object_id);
        if (o.child_submap_id != 0 && QZwDeleteSubmap(mapInfo, o.child_submap_id) < 0) QZwDebug(__FILE__, __LINE__);
        o.object_id = 0;
    }
    deleteAll(symbols);
    for (QZwObjectId obj : gone) oKillObject(obj);
    for (int i = 0; i < objects->count; ++i)
        if (objects->objects[i].object_id != 0) refreshObjectByKind(objects->objects[i].object_id, 0, nullptr, flags);
    endMapSync();
}

void Map::processMergedObjects(ObjectLst* parents, int flags) {
    if (parents == nullptr || parents->length() == 0) return;
    beginMapSync();
    std::vector<QZwObjectId> merged;
    QZwObjectIdList* found = SearchForObjects(1, XXMAP_isMerged_index, 1);
    if (found == nullptr) QZwDebug(__FILE__, __LINE__);
    take(found, merged);
    for (QZwObjectId obj : merged) deleteMergedObject(obj, parents);
    if (!merged.empty()) flags = (flags & ~0x100) | 1;
    ObjectLstIter it(parents);
    while (void* p = it++) {
        QZwObjectId obj = static_cast<QZwObjectId>(reinterpret_cast<uintptr_t>(p));
        char* name = QZwDbObjectIdToSelectionName(obj);
        if (name == nullptr) continue;
        free(name);
        refreshObjectByKind(obj, 0, nullptr, flags | 2);
    }
    endMapSync();
}
