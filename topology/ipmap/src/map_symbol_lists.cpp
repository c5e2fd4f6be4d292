// The symbol-list fields kept in step with the operator's own work on the
// map: a deleted symbol leaves the field that named it, a map saved under a
// new name gets its copy of every field, a deleted map loses its fields.
#include <cstring>
#include <string>

#include "MapCallbacks.h"
#include "Map.h"
#include "Symbol.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

namespace {

// Every protocol of an object, as the symbol-list fields name them: a
// vertex's under the vertex binding, anything else's under the graph one.
template <class Each>
void forEachProtocol(QZwObjectId obj, Each each) {
    QZwFieldValue* list = Fields::oGetListField(obj, Fields::Protocol_List_index);
    if (list == nullptr) return;
    const nameBinding7603Type binding = Fields::oGetBoolField(obj, Fields::isVertex_index) == 1
                                            ? static_cast<nameBinding7603Type>(1)
                                            : static_cast<nameBinding7603Type>(0);
    for (int i = 0; list->is_list && i < list->un.list_val->count; ++i) {
        const char* name = list->un.list_val->list[i].un.string_val;
        if (name == nullptr) continue;
        Protocol p(binding, name);
        each(p);
    }
    QZwDbFreeFieldValue(list);
}

}  // namespace

int xxmap_confirmDeleteSymbolsCallback(void*, int, QZwMapInfo* map, QZwSymbolList* symbols) {
    if (map == nullptr || symbols == nullptr) return 0;
    QZwFieldList* fields = QZwDbListFields(1);
    if (fields == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    const std::string mapName = map->map_name != nullptr ? map->map_name : "";
    for (int s = 0; s < symbols->count; ++s) {
        const QZwSymbolInfo& sym = symbols->symbols[s];
        if (!Symbol::hasApplication(&sym.apps)) continue;
        for (int f = 0; f < fields->count; ++f) {
            const char* name = fields->field_list[f].field_name;
            if (name == nullptr || strstr(name, " Symbol List") == nullptr || strstr(name, mapName.c_str()) == nullptr)
                continue;
            QZwFieldId fid = fields->field_list[f].field_id;
            if (Fields::IsInList(sym.object.object_id, static_cast<int>(sym.symbol_id), fid) < 0) continue;
            Fields::RemoveValFromList(sym.object.object_id, static_cast<int>(sym.symbol_id), fid);
            break;
        }
    }
    QZwDbFreeFieldList(fields);
    return 0;
}

int xxmap_confirmSaveMapCallback(void*, int, QZwMapInfo* from, QZwMapInfo* to, QZwObjectIdList* objects) {
    if (from == nullptr || to == nullptr || objects == nullptr) return 0;
    for (int i = 0; i < objects->count; ++i) {
        const QZwObjectId obj = objects->object_ids[i];
        forEachProtocol(obj, [&](Protocol& p) {
            QZwFieldId source = QZwDbFieldNameToFieldId(p.SymbolListFieldName(from->map_name));
            QZwFieldValue* ids = source != 0 ? Fields::oGetListField(obj, source) : nullptr;
            if (ids == nullptr) return;
            // A map's first field is made like the others of its kind.
            QZwFieldId target = Fields::GetFid(p.SymbolListFieldName(to->map_name), Fields::Gen_SAP_List_index);
            for (int k = 0; ids->is_list && k < ids->un.list_val->count; ++k)
                Fields::AppendValToList(obj, ids->un.list_val->list[k].un.int_val, target);
            QZwDbFreeFieldValue(ids);
        });
    }
    return 0;
}

int xxmap_confirmDeleteMapCallback(void*, int, QZwMapInfo* map, QZwObjectIdList* objects) {
    if (map == nullptr || objects == nullptr) return 0;
    for (int i = 0; i < objects->count; ++i) {
        const QZwObjectId obj = objects->object_ids[i];
        forEachProtocol(obj, [&](Protocol& p) {
            QZwFieldId fid = QZwDbFieldNameToFieldId(p.SymbolListFieldName(map->map_name));
            if (fid != 0) Fields::oUnsetField(obj, fid);
        });
    }
    return 0;
}
