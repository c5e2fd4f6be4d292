// An acknowledged object's box takes the worst status the submaps of the
// object's symbols still show.
#include "MapCallbacks.h"
#include "Map.h"
#include "Symbol.h"
#include "vadodebug.h"

int xxmap_confirmAcknowledgeObjectsCallback(void*, int, QZwMapInfo*, QZwObjectList* objects) {
    if (!Map::PropagatePerProtocol || objects == nullptr) return 0;
    for (int i = 0; i < objects->count; ++i) {
        const QZwObjectId obj = objects->objects[i].object_id;
        int counted[9] = {0};
        const QZwObjectId box = static_cast<QZwObjectId>(Fields::oGetIntField(obj, Fields::TopM_Node_ID_index));
        Symbol boxView(box, false);
        QZwSymbolList* own = QZwGetSymbolsByObject(Map::mapInfo, obj);
        if (own == nullptr) QZwDebugNF(__FILE__, __LINE__);
        for (int k = 0; own != nullptr && k < own->count; ++k) {
            QZwSymbolList* around = QZwListSymbols(Map::mapInfo, own->symbols[k].submap_id, 7, nullptr);
            if (around == nullptr) {
                QZwDebug(__FILE__, __LINE__);
                continue;
            }
            for (int j = 0; j < around->count; ++j) {
                const int status = around->symbols[j].symbol_status;
                if (status >= 0 && status <= 8) ++counted[status];
            }
            QZwFreeSymbolList(around);
        }
        if (own != nullptr) QZwFreeSymbolList(own);
        boxView.setBoxStatus(counted[4] ? 4 : counted[3] ? 3 : counted[1] ? 1 : 2);
    }
    return 0;
}
