// Objects merged into others leave the map: their symbols, their child
// submap and the object itself; and the lookup of the object another
// protocol of an object names.
#include <cstdlib>

#include "Map.h"
#include "Symbol.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

void Map::deleteMergedObject(QZwObjectId obj, ObjectLst* parents) {
    // An object merged away gave up its names, its selection name too.
    char* name = QZwDbObjectIdToSelectionName(obj);
    if (name == nullptr && oGetBoolField(obj, XXMAP_isMerged_index) != 1) return;
    free(name);
    {
        Symbol view(obj, false);
        if (parents != nullptr) view.parentObjects(parents);
        view.deleteSymbols();
    }
    if (QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, obj)) {
        if (info->child_submap_id != 0 && QZwDeleteSubmap(mapInfo, info->child_submap_id) < 0)
            QZwDebug(__FILE__, __LINE__);
        QZwFreeObjectInfo(info);
    }
    oKillObject(obj);
}

QZwObjectId Map::findObjectByProtocolName(QZwObjectId obj, int binding) {
    QZwFieldValue* list = oGetListField(obj, Protocol_List_index);
    if (list == nullptr) return 0;
    QZwObjectId found = 0;
    for (int i = 0; list->is_list && i < list->un.list_val->count && found == 0; ++i) {
        const char* protocolName = list->un.list_val->list[i].un.string_val;
        if (protocolName == nullptr) continue;
        Protocol p(static_cast<nameBinding7603Type>(binding), protocolName);
        char* value = oGetStringField(obj, null_index, p.BogusFieldName());
        if (value != nullptr) {
            found = QZwDbNameToObjectId(GetFid(p.ProtocolFieldName()), value);
            free(value);
        }
        if (found == 0) QZwDebugNF(__FILE__, __LINE__);
    }
    QZwDbFreeFieldValue(list);
    return found;
}
