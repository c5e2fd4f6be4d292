/*
 * Walks the submap tree depth first and puts a symbol for each matching resource on the
 * failing-resources submap, then builds a resource's hierarchy submap when the operator opens that
 * symbol. searchSubmap carries the current path, its depth and the chain of open submaps in
 * FaultSearch and passes candidates to addFailingResource. That function ties the found object to
 * a newly created one through a record in the index. openSubmapCB later finds the record by the
 * new object and replays its stored path.
 */
#include "fault_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fault_app.h"
#include "qzwdb.h"

namespace {

bool hasSymbols(const QZwSymbolList* list) { return list != nullptr && list->count > 0; }

// Whether one of the named capability fields is true for the object: for
// each name the object's first field of that name decides.
bool hasCapability(const QZwMapInfo* map, QZwObjectId object, const std::vector<std::string>& names) {
    QZwFieldBindList* values = QZwDbGetCapabilityFieldValues(object);
    // An object that holds no capability value at all has none of them set:
    // it does not qualify, and the search goes on.
    if (values == nullptr && QZwError() == QZW_ERR_NO_VALUE) return false;
    // Null for any other reason is a map error and ends the application.
    if (values == nullptr) exitWithMessage(lastMapError(), map);
    bool qualifies = false;
    // One true name is enough. If the object has two fields of the same name, the first false and
    // the second true, the break leaves that name false.
    for (const std::string& name : names) {
        for (int i = 0; i < values->count; ++i) {
            char* fieldName = QZwDbFieldIdToFieldName(values->fields[i].field_id);
            if (fieldName == nullptr) {
                QZwDbFreeFieldBindList(values);
                exitWithMessage(lastMapError(), map);
            }
            const bool same = name == fieldName;
            free(fieldName);
            if (!same) continue;
            const QZwFieldValue* v = values->fields[i].field_val;
            if (v != nullptr && v->un.bool_val == 1) qualifies = true;
            break;
        }
    }
    QZwDbFreeFieldBindList(values);
    return qualifies;
}

}  // namespace

void searchSubmap(const QZwMapInfo* map, QZwSubmapId submap, FaultSearch* s) {
    // Waiting map events get a turn at each submap entered, before its symbols are listed.
    if (QZwPending() && QZwProcessEvent() < 0) exitWithMessage(lastMapError(), map);
    QZwSymbolList* symbols = QZwListSymbols(map, submap, 7, nullptr);
    if (symbols == nullptr) exitWithMessage(lastMapError(), map);
    // This list holds just the submaps from the start down to the current one, because each call
    // removes its own entry at the end.
    s->submaps.push_back(submap);
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& symbol = symbols->symbols[i];
        // Skipped before the path grows, so this continue needs no matching popPath.
        if (symbol.symbol_variety == 2) continue;
        bool create = false;
        bool qualifies = false;
        pushPath(&s->path, symbol.symbol_id);
        ++s->depth;
        const QZwObjectId object = symbol.object.object_id;
        const QZwSubmapId child = symbol.object.child_submap_id;
        if (s->fields != nullptr && !s->fields->empty())
            qualifies = hasCapability(map, object, *s->fields);
        else
            qualifies = child == 0;
        // A qualifying object whose status matches nothing leaves the loop with create false; it
        // still gets a record, but no symbol.
        for (int32_t k = 0; qualifies && k < s->statusCount; ++k) {
            if (s->statusValues[k] != symbol.symbol_status) continue;
            if (!hasOldId(s->index, object)) {
                create = true;
                break;
            }
            zrInfoStruct* record = findByOldId(s->index, object);
            // The longest path wins: a record of length 2 met again at depth 4 takes the new path,
            // and symbolID moves with it so that both name the same occurrence.
            if (record->pathLength < s->depth) {
                copyPath(record, s->path);
                record->symbolID = symbol.symbol_id;
            }
            QZwSymbolList* copies = QZwGetSymbolsByObject(map, record->newObjectID);
            if (!hasSymbols(copies)) create = true;
            if (copies != nullptr) QZwFreeSymbolList(copies);
            // A record that already has its symbol is not added again, even when create was just
            // set; clearing qualifies also ends the loop.
            if (record->mySymbolID != 0) qualifies = false;
        }
        if (qualifies) addFailingResource(s, map, symbol, create);
        // A child that is already open above would recurse without end. One reached again through
        // a separate branch is searched again, which lets longer paths be found.
        if (child != 0 && std::find(s->submaps.begin(), s->submaps.end(), child) == s->submaps.end())
            searchSubmap(map, child, s);
        popPath(&s->path);
        --s->depth;
    }
    s->submaps.pop_back();
    QZwFreeSymbolList(symbols);
}

// Makes or reuses the record for the symbol's object. With create false, a new object is only
// recorded and a known one is left as it is.
void addFailingResource(FaultSearch* s, const QZwMapInfo* map, QZwSymbolInfo symbol, bool create) {
    zrInfoStruct* record = findByOldId(s->index, symbol.object.object_id);
    bool isNew = false;
    if (record == nullptr) {
        record = newInfoStruct();
        if (record == nullptr) exitWithMessage("Out of memory.", map);
        record->symbolID = symbol.symbol_id;
        record->objectID = symbol.object.object_id;
        record->newObjectID = QZwDbCreateObject(nullptr);
        copyPath(record, s->path);
        isNew = true;
    }
    if (create) {
        s->found = 1;
        // The index finds records by newObjectID, so a known record is taken out under its current
        // id before that id changes, and is inserted again at the end.
        if (!isNew) {
            if (!removeByNewId(s->index, record->newObjectID)) {
                fputs("Didn't work", stdout);
                fflush(stdout);
            }
            record->newObjectID = QZwDbCreateObject(nullptr);
        }
        const QZwSymbolId mine = QZwCreateSymbol(map, faultSubmapId, record->newObjectID, symbol.symbol_type,
                                                 symbol.symbol_label, symbol.symbol_status, 1, nullptr, 0);
        if (mine == 0) exitSymbolFailure(map, symbol.symbol_type);
        record->mySymbolID = mine;
        // The submap is displayed once, when the first symbol has been placed on it.
        if (s->displayed == 0) {
            s->displayed = 1;
            if (QZwDisplaySubmap(map, faultSubmapId) < 0) exitWithMessage(lastMapError(), map);
        }
    }
    // A known record that got no new symbol is still in the index and must not be inserted twice.
    if (isNew || create) insertInfoStruct(s->index, record);
}

void openSubmapCB(void* data, int, QZwMapInfo* map, QZwSymbolInfo* opened, QZwSubmapInfo*) {
    auto* index = static_cast<zrInfoStructIndex*>(data);
    const std::string suffix = _filteredMsg(1, 8, " Hierarchy");
    if (opened == nullptr) return;
    zrInfoStruct* record = findByNewId(index, opened->object.object_id);
    // Objects outside the index are not ours to expand, so the request is left unanswered.
    if (record == nullptr) return;
    QZwSymbolInfo* resource = QZwGetSymbolInfo(map, record->symbolID);
    if (resource == nullptr) exitWithMessage(lastMapError(), map);
    // The label is copied into the name before the symbol info that holds it is freed. With the
    // default suffix, "disk1" gives "disk1 Hierarchy".
    const std::string name = std::string(resource->symbol_label != nullptr ? resource->symbol_label : "") + suffix;
    QZwFreeSymbolInfo(resource);
    const QZwSubmapId hierarchy = QZwCreateSubmap(map, opened->object.object_id, 1, 0, name.c_str(), 2, 0);
    if (hierarchy == 0) exitWithMessage(lastMapError(), map);
    // The path runs from the outermost symbol down to the resource, and the symbols are created in
    // that order.
    for (int32_t i = 0; i < record->pathLength; ++i) {
        QZwSymbolInfo* link = QZwGetSymbolInfo(map, record->path[i]);
        if (link == nullptr) exitWithMessage(lastMapError(), map);
        // A link with a child submap gets source 2; one without keeps the source of its original
        // symbol.
        const int source = link->object.child_submap_id != 0 ? 2 : link->status_source;
        if (QZwCreateSymbol(map, hierarchy, link->object.object_id, link->symbol_type, link->symbol_label,
                            link->symbol_status, source, nullptr, 0) == 0)
            exitSymbolFailure(map, link->symbol_type);
        QZwFreeSymbolInfo(link);
    }
    // Acknowledged last, when the new submap already holds all its symbols.
    if (QZwAckUserSubmapCreate(map, hierarchy, opened->symbol_id) < 0) exitWithMessage(lastMapError(), map);
}
