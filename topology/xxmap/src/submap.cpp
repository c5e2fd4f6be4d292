// The submap part of the map classes: the application's own submaps, their
// names and backgrounds, the dispatch of one notification to the table's
// handler, and the removal of objects with their symbols.
#include <cstdlib>
#include <cstring>
#include <string>

#include "GraphMap.h"
#include "NotifySemaphore.h"
#include "Submap.h"
#include "Symbol.h"
#include "Synch.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrottypes.h"

namespace {
// Marks the submaps this application creates. Both creation methods pass it, and remove() deletes
// a submap only if it carries this type.
const int ownSubmapType = 666;

// An object the map does not know has no child submap to delete, so a null result is not logged.
void deleteChildSubmap(QZwObjectId obj) {
    QZwObjectInfo* info = QZwGetObjectInfo(Map::mapInfo, obj);
    if (info == nullptr) return;
    if (info->child_submap_id != 0 && QZwDeleteSubmap(Map::mapInfo, info->child_submap_id) < 0)
        QZwDebug(__FILE__, __LINE__);
    QZwFreeObjectInfo(info);
}

// The child submap of a graph, or of a box under one of its protocols,
// named as the object is named under that protocol; false when the object
// has no name there.
bool createProtocolSubmap(QZwObjectId obj, const char* protocolName) {
    // Only the protocol's field name is needed here, to read the object's name under that
    // protocol; the binding is passed as zero.
    Protocol p(static_cast<nameBinding7603Type>(0), protocolName);
    char* name = Fields::oGetStringField(obj, Fields::null_index, p.ProtocolFieldName());
    if (name == nullptr) {
        Dbg(__FILE__, __LINE__, "Submap::createGraphSubmap", "Cannot determine the name of the object.", 4);
        return false;
    }
    const int algorithm = Fields::oGetEnumField(obj, Fields::XXMAP_Layout_Algorithm_index);
    // A box's later protocols find the submap its first one made.
    Submap::createSubmap(obj, name, Submap::layoutStyle(algorithm));
    free(name);
    return true;
}
}  // namespace

// Translates the topology's layout algorithm into the style number given to the map. The mapping
// is not one to one: 5 and 8 both give 4, while 2, 7 and unknown values all give 2. A negative
// value, as from an object without the field, is logged and also gets 2.
int Submap::layoutStyle(int algorithm) {
    switch (algorithm) {
    case 1: return 0;
    case 2:
        Dbg(__FILE__, __LINE__, "Submap::layoutStyle", "User defined layout algorithms not supported.", 2);
        return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    case 7: return 2;
    case 8: return 4;
    case 9: return 7;
    default:
        Dbg(__FILE__, __LINE__, "Submap::layoutStyle", "Invalid layout algorithm specified.", 4);
        return 2;
    }
}

// The submap has to exist before the graph walk, which fills it. Without a protocol or a name
// there is nothing to fill, and the walk is not started.
void Submap::createGraphSubmap(QZwObjectId obj) {
    char* protocolName = Fields::oGetStringField(obj, Fields::XXMAP_Protocol_index);
    if (protocolName == nullptr) {
        Dbg(__FILE__, __LINE__, "Submap::createGraphSubmap", "Cannot determine the protocol of the object.", 4);
        return;
    }
    const bool named = createProtocolSubmap(obj, protocolName);
    free(protocolName);
    if (!named) return;
    // The begin and end calls enclose the walk as one synchronisation, so nothing between them may
    // return early.
    Synch::beginMapSync(mapInfo);
    GraphMap::synchGraphObject(obj, 0, nullptr, 3);
    Synch::endMapSync(mapInfo);
}

void Submap::createBoxSubmaps(QZwObjectId obj) {
    QZwFieldValue* list = Fields::oGetListField(obj, Fields::Protocol_List_index);
    if (list == nullptr) {
        Dbg(__FILE__, __LINE__, "Submap::createBoxSubmaps", "Cannot determine the protocol of the object.", 4);
        return;
    }
    bool any = false;
    for (int i = 0; list->is_list && i < list->un.list_val->count; ++i) {
        // The string belongs to the list, so it is used before the list is freed. One protocol
        // with a name is enough for the walk; a null entry or one without a name is passed over.
        const char* protocolName = list->un.list_val->list[i].un.string_val;
        if (protocolName != nullptr && createProtocolSubmap(obj, protocolName)) any = true;
    }
    QZwDbFreeFieldValue(list);
    // The graph walk fills the box's submap with the members of its
    // protocols' graphs.
    if (!any) return;
    Synch::beginMapSync(mapInfo);
    GraphMap::synchGraphObject(obj, 0, nullptr, 3);
    Synch::endMapSync(mapInfo);
}

Submap::Submap(QZwObjectId obj) {
    if (obj != 0) setObject(obj);
}

Submap::~Submap() {
    if (submapInfo != nullptr) QZwFreeSubmapInfo(submapInfo);
}

// Drops the previous submap before looking up the new one, so a failed lookup leaves no submap
// instead of the old object's. If only the second query fails, submapId is set while submapInfo is
// null, which is why the methods below test submapInfo too.
void Submap::setObject(QZwObjectId obj) {
    if (submapInfo != nullptr) QZwFreeSubmapInfo(submapInfo);
    submapInfo = nullptr;
    submapId = 0;
    if (obj == 0) return;
    QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, obj);
    if (info == nullptr) {
        QZwDebugNF(__FILE__, __LINE__);
        return;
    }
    submapId = info->child_submap_id;
    QZwFreeObjectInfo(info);
    if (submapId != 0) {
        submapInfo = QZwGetSubmapInfo(mapInfo, submapId);
        if (submapInfo == nullptr) QZwDebugNF(__FILE__, __LINE__);
    }
}

// Creates the submap and makes it this object's own. Error 101 is not treated as a failure: the
// parent's existing child submap is adopted instead. After another error submapId keeps its former
// value, so buildUlSubmap can test it for zero.
void Submap::create(QZwObjectId parent, const char* name, int layout) {
    QZwSubmapId made = QZwCreateSubmap(mapInfo, parent, 1, ownSubmapType, name, layout, 0);
    if (made == 0) {
        if (QZwError() != 101) {
            QZwDebug(__FILE__, __LINE__);
            return;
        }
        QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, parent);
        if (info == nullptr) {
            QZwDebug(__FILE__, __LINE__);
            return;
        }
        made = info->child_submap_id;
        QZwFreeObjectInfo(info);
    }
    submapId = made;
    if (submapInfo != nullptr) QZwFreeSubmapInfo(submapInfo);
    submapInfo = QZwGetSubmapInfo(mapInfo, submapId);
    if (submapInfo == nullptr) QZwDebug(__FILE__, __LINE__);
}

// Creates without touching the state of a Submap object. Unlike create(), it returns zero on error
// 101 and does not look up the existing submap.
QZwSubmapId Submap::createSubmap(QZwObjectId parent, const char* name, int layout) {
    QZwSubmapId made = QZwCreateSubmap(mapInfo, parent, 1, ownSubmapType, name, layout, 0);
    if (made == 0 && QZwError() != 101) QZwDebug(__FILE__, __LINE__);
    return made;
}

void Submap::setName(const char* name) {
    if (submapInfo == nullptr || submapId == 0 || name == nullptr) return;
    if (submapInfo->submap_name != nullptr && strcmp(submapInfo->submap_name, name) == 0) return;
    if (QZwSetSubmapName(mapInfo, submapId, name) < 0) QZwDebug(__FILE__, __LINE__);
}

// A null or empty name clears the background, and only if one is set. A name without a slash is
// taken from the standard directory: "world.gif" becomes "/usr/QZ/backgrounds/world.gif".
void Submap::setBackground(const char* file) {
    if (submapInfo == nullptr || submapId == 0) return;
    const char* now = submapInfo->bg_graphics != nullptr ? submapInfo->bg_graphics : "";
    if (file == nullptr || *file == '\0') {
        if (*now != '\0' && QZwClearBackgroundGraphic(mapInfo, submapId) < 0) QZwDebug(__FILE__, __LINE__);
        return;
    }
    std::string path = strchr(file, '/') != nullptr ? file : std::string("/usr/QZ/backgrounds/") + file;
    // The current graphic may be recorded as a full path or as the bare name, so both forms count
    // as unchanged.
    if (path == now || file == std::string(now)) return;
    if (QZwSetBackgroundGraphic(mapInfo, submapId, path.c_str()) < 0) QZwDebug(__FILE__, __LINE__);
}

void Submap::remove() {
    if (submapInfo == nullptr) return;
    if (submapInfo->submap_type == ownSubmapType) {
        if (QZwDeleteSubmap(mapInfo, submapId) < 0) {
            QZwDebug(__FILE__, __LINE__);
            return;
        }
        // The state is cleared only after a successful deletion; a second remove() then finds no
        // submapInfo and does nothing.
        QZwFreeSubmapInfo(submapInfo);
        submapInfo = nullptr;
        submapId = 0;
        return;
    }
    // A submap the application did not make stays, without the
    // application's symbols.
    Symbol view(submapId);
    view.deleteSymbols();
}

void Submap::removeIfEmpty() {
    if (submapId != 0 && !Symbol::hasSymbolsOnSubmap(mapInfo, submapId)) remove();
}

// Finds the submap where a submap's contents appear as symbols. For the child of a meta connection
// that is the submap holding the connection's first symbol; for others it is the submap itself.
// Zero means a lookup failed or the meta connection has no symbol.
QZwSubmapId Submap::symbolSubmap(QZwSubmapId submap) {
    if (submap == 0) return 0;
    QZwSubmapInfo* info = QZwGetSubmapInfo(mapInfo, submap);
    if (info == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    const QZwObjectId parent = info->parent_object_id;
    QZwFreeSubmapInfo(info);
    if (parent == 0 || oGetBoolField(parent, QZW_isMetaConn_index) != 1) return submap;
    QZwSymbolList* meta = QZwGetSymbolsByObject(mapInfo, parent);
    if (meta == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    QZwSubmapId shown = meta->count > 0 ? meta->symbols[0].submap_id : 0;
    QZwFreeSymbolList(meta);
    return shown;
}

// Reads the algorithm from the parent object. A null submap, a failed lookup, a missing parent and
// a missing field all give 0, so callers get no negative value.
int Submap::layoutAlgorithm(QZwSubmapId submap) {
    if (submap == 0) return 0;
    QZwSubmapInfo* info = QZwGetSubmapInfo(mapInfo, submap);
    if (info == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return 0;
    }
    const QZwObjectId parent = info->parent_object_id;
    QZwFreeSubmapInfo(info);
    int layout = parent != 0 ? oGetEnumField(parent, XXMAP_Layout_Algorithm_index) : -1;
    return layout < 0 ? 0 : layout;
}

void Submap::notify(int kind) {
    Dbg(__FILE__, __LINE__, "Submap::notify", "received notification", 1);
    switch (kind) {
    case gtmCreate: addMap(); break;
    case gtmDelete: removeMap(); break;
    case gtmAVC: changeMap(); break;
    case gtmStatus: statusChangeMap(); break;
    default: break;
    }
}

// The second argument is the row's mask cut down to its status bits; zero means the row brought no
// status, and no symbol view is built.
void Submap::statusChange(QZwObjectId obj, int valid) {
    static const char* const fn = "Submap::statusChange";
    char text[96];
    if (valid == 0) {
        Dbg(__FILE__, __LINE__, fn, "returning without update because NOT VALID", 1);
        return;
    }
    if (obj == 0) {
        snprintf(text, sizeof text, "returning without update because QZwIsIdNull(oid=%u)", obj);
        Dbg(__FILE__, __LINE__, fn, text, 1);
        return;
    }
    snprintf(text, sizeof text, "calling ChangeSymbolStatus() for oid=%u", obj);
    Dbg(__FILE__, __LINE__, fn, text, 1);
    Symbol view(obj, false);
    view.updateStatus();
}

void Submap::updateObjectStatus(QZwObjectId obj, int valid, Protocol& p) {
    if (obj == 0 || valid == 0) return;
    Symbol view(obj, p, 2, false);
    view.updateStatus();
}

void Submap::updateViewStatus(Symbol& view, int valid) {
    if (valid != 0) view.updateStatus();
}

// Kills the object only when it has no symbols left and is flagged as deleted. One that is flagged
// but still shown loses just its symbols here; killing it takes a later call that finds none.
void Submap::removeObject(QZwObjectId obj) {
    static const char* const fn = "Submap::removeObject";
    if (obj == 0) return;
    Symbol view(obj, false);
    // The semaphore is taken only when _isGTM is false, and the release below tests the same flag,
    // so both branches must run through to the end.
    if (!_isGTM && !lockNotifySemaphore(_semaphoreAddr)) {
        Dbg(__FILE__, __LINE__, fn, "Error in semaphore lock", 4);
        return;
    }
    if (view.symbolListEmpty() && oGetBoolField(obj, XXMAP_isDeleted_index) == 1) {
        // Creations still queued for the object would reach the map after
        // it is gone, and connections queued against them with them.
        view.cancelPending();
        // The child submap is found through the object, so it has to go before the object is
        // killed.
        deleteChildSubmap(obj);
        oKillObject(obj);
    } else {
        view.deleteSymbols();
        uncache(obj);
    }
    if (!_isGTM && !unlockNotifySemaphore(_semaphoreAddr)) Dbg(__FILE__, __LINE__, fn, "Error in semaphore unlock", 4);
}

// A deleted object goes as a whole; otherwise only the symbols under this protocol go, and those
// under the object's other protocols stay.
void Submap::removeProtocolSymbols(QZwObjectId obj, Protocol& p) {
    if (obj == 0) return;
    if (oGetBoolField(obj, XXMAP_isDeleted_index) == 1) {
        removeObject(obj);
        return;
    }
    uncache(obj);
    Symbol view(obj, p, 2, false);
    view.deleteSymbols();
}

void Submap::removeMemberObject(QZwObjectId obj, Protocol& p, QZwSubmapId submap) {
    if (obj == 0) return;
    if (oGetBoolField(obj, XXMAP_isDeleted_index) == 1) {
        removeObject(obj);
        return;
    }
    uncache(obj);
    {
        // The inner block ends the view before the map is asked whether it still knows the object.
        Symbol view(obj, p, submap, 2, true);
        view.deleteSymbols();
    }
    // Its last symbol gone, the map forgets a graph's or a box's object and
    // its child submap with it; one still in the topology gets it back.
    QZwObjectInfo* info = QZwGetObjectInfo(mapInfo, obj);
    // Still known to the map, the object has kept its child submap and nothing has to be rebuilt.
    if (info != nullptr) {
        QZwFreeObjectInfo(info);
        return;
    }
    const bool graph = oGetBoolField(obj, isGraph_index) == 1;
    // Only graphs and boxes are rebuilt. An object merged into another is left out as well,
    // because its survivor stands in its place.
    if (!graph && oGetBoolField(obj, isBox_index) != 1) return;
    if (oGetBoolField(obj, XXMAP_isMerged_index) == 1) return;
    if (graph) createGraphSubmap(obj);
    else createBoxSubmaps(obj);
}

// Clears one submap only; symbols of the object on other submaps stay unless it is flagged as
// deleted, when removeObject takes over.
void Submap::removeObjectFromSubmap(QZwObjectId obj, QZwSubmapId submap) {
    if (obj == 0) return;
    if (oGetBoolField(obj, XXMAP_isDeleted_index) == 1) {
        removeObject(obj);
        return;
    }
    uncache(obj);
    Symbol view(obj, submap);
    view.deleteSymbols();
}
