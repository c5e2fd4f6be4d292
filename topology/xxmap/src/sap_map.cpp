// Access points on the open map. The daemon has merged the two ends'
// objects (or split them again); here the objects merged away leave the
// map, and the graphs that showed them and the box of the vertex's node are
// walked again so that the surviving objects take their places.
#include "GraphMap.h"
#include "NotifySemaphore.h"
#include "SapMap.h"
#include "Symbol.h"
#include "vadodebug.h"

namespace {

// The map objects of the submaps that show obj's symbols, into parents.
void parentsOf(QZwObjectId obj, ObjectLst& parents) {
    Symbol view(obj, false);
    view.parentObjects(&parents);
}

}  // namespace

SapMap::SapMap(Entry* e) : Sap(e) {}

SapMap::~SapMap() = default;

void SapMap::addMap() {
    static const char* const fn = "SapMap::addMap";
    ObjectLst parents;
    if (!holdNotifySemaphore()) {
        Dbg(__FILE__, __LINE__, fn, "Error in msem_lock", 4);
        return;
    }
    // The entry names the object the daemon worked on; merged away, its
    // name now leads to the survivor.
    if (oGetBoolField(objectId, XXMAP_isMerged_index) == 1) {
        QZwObjectId survivor = nameFieldId != 0 ? QZwDbNameToObjectId(nameFieldId, name) : 0;
        if (survivor != 0 && survivor != objectId) {
            deleteMergedObject(objectId, &parents);
            objectId = survivor;
        } else if (survivor == 0) {
            QZwDebug(__FILE__, __LINE__);
        }
    }
    if (QZwFieldValue* merged = oGetListField(objectId, XXMAP_Merged_index)) {
        bool shown = false;
        for (int i = 0; merged->is_list && i < merged->un.list_val->count; ++i) {
            const QZwObjectId gone = static_cast<QZwObjectId>(merged->un.list_val->list[i].un.int_val);
            if (gone == 0 || gone == objectId) continue;
            shown = shown || oGetIntField(gone, QZW_Maps_Exist_index) > 0;
            deleteMergedObject(gone, &parents);
        }
        if (!shown) oUnsetField(objectId, XXMAP_Merged_index);
        QZwDbFreeFieldValue(merged);
    }
    if (!releaseNotifySemaphore()) {
        Dbg(__FILE__, __LINE__, fn, "Error in msem_unlock", 4);
        return;
    }
    // The graphs that show the survivor are walked again too, and with
    // them every object the daemon merged away leaves the map.
    parentsOf(objectId, parents);
    processMergedObjects(&parents, 1);
    int node = oGetIntField(objectId, TopM_Node_ID_index);
    if (node < 0) {
        QZwObjectId again = nameFieldId != 0 ? QZwDbNameToObjectId(nameFieldId, name) : 0;
        node = again != 0 ? oGetIntField(again, TopM_Node_ID_index) : 0;
    }
    if (node <= 0) return;
    beginMapSync();
    GraphMap::synchGraphObject(static_cast<QZwObjectId>(node), 0, nullptr, 3);
    endMapSync();
}

void SapMap::removeMap() {
    ObjectLst parents;
    parentsOf(objectId, parents);
    if (sapObjectId != 0) {
        parentsOf(sapObjectId, parents);
        Symbol own(sapObjectId, vertexProtocol, 2, false);
        own.deleteSymbols();
    }
    const int a = oGetIntField(objectId, TopM_Node_ID_index);
    const int b = sapObjectId != 0 ? oGetIntField(sapObjectId, TopM_Node_ID_index) : -1;
    // The names the split moved lead to other objects now.
    uncache(objectId);
    if (sapObjectId != 0) uncache(sapObjectId);
    if (b > 0) uncache(static_cast<QZwObjectId>(b));
    if (a != b) {
        if (a > 0) parentsOf(static_cast<QZwObjectId>(a), parents);
        if (b > 0) {
            parentsOf(static_cast<QZwObjectId>(b), parents);
            Symbol node(static_cast<QZwObjectId>(b), false);
            node.deleteSymbols();
        }
    }
    // The split's objects take their places in the graphs that held the
    // access point's ends.
    processMergedObjects(&parents, 3);
}
