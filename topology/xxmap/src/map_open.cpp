// The map application's connection to the open map: the first map object
// built while the manager's session exists registers the map events,
// reads the map and its configuration, brings the map in step and starts
// listening to the manager.
#include "ArcMap.h"
#include "GTMNotify.h"
#include "GraphMap.h"
#include "Map.h"
#include "MapCallbacks.h"
#include "SconnMap.h"
#include "VertexMap.h"
#include "vadodebug.h"
#include "zrotsession.h"

namespace {

// One map event with the boolean object fields its objects must all have.
struct Registration {
    int event;
    QZwCallbackProc proc;
    Fields::findex capability[2];
    int userData;  // -1: the registering map
};

// Each event's callback has the parameters its event carries; the map
// library calls it through the one variadic type.
template <class F>
QZwCallbackProc anyCb(F f) {
    return reinterpret_cast<QZwCallbackProc>(reinterpret_cast<void (*)()>(f));
}

const Registration registrations[] = {
    {3, anyCb(xxmap_mapOpenCallback), {Fields::null_index, Fields::null_index}, -1},
    {4, anyCb(xxmap_mapCloseCallback), {Fields::null_index, Fields::null_index}, -1},
    {5, anyCb(xxmap_queryAppConfigCallback), {Fields::null_index, Fields::null_index}, -1},
    {6, anyCb(xxmap_confirmAppConfigCallback), {Fields::null_index, Fields::null_index}, -1},
    {36, anyCb(xxmap_confirmSaveMapCallback), {Fields::null_index, Fields::null_index}, -1},
    {37, anyCb(xxmap_confirmDeleteMapCallback), {Fields::null_index, Fields::null_index}, -1},
    {15, anyCb(xxmap_confirmDeleteObjectsCallback), {Fields::XXMAP_isDeleted_index, Fields::isXXMAP_index}, -1},
    {21, anyCb(xxmap_confirmManageObjectsCallback), {Fields::isXXMAP_index, Fields::null_index}, -1},
    {17, anyCb(xxmap_confirmCreateSymbolsCallback), {Fields::XXMAP_Merged_By_IP_index, Fields::null_index}, -1},
    {14, anyCb(xxmap_confirmDeleteSymbolsCallback), {Fields::isBox_index, Fields::isXXMAP_index}, 4},
    {14, anyCb(xxmap_confirmDeleteSymbolsCallback), {Fields::isVertex_index, Fields::isXXMAP_index}, 3},
    {12, anyCb(xxmap_confirmConnectSymbolCallback), {Fields::null_index, Fields::null_index}, 0},
    {32, anyCb(xxmap_confirmCreateMetaConnectionCallback), {Fields::null_index, Fields::null_index}, 0},
    {34, anyCb(xxmap_confirmUnacknowledgeObjectsCallback), {Fields::isVertex_index, Fields::isXXMAP_index}, -1},
    {34, anyCb(xxmap_confirmUnacknowledgeObjectsCallback), {Fields::isBox_index, Fields::isXXMAP_index}, -1},
    {33, anyCb(xxmap_confirmAcknowledgeObjectsCallback), {Fields::isVertex_index, Fields::isXXMAP_index}, -1},
};

// The capability list of a registration, built in the field layer's
// pending list; null when the event needs none.
const QZwFieldBindList* capabilities(const Registration& r) {
    Fields::InitFBL();
    for (Fields::findex i : r.capability)
        if (i != Fields::null_index) Fields::SetBoolField(1, i);
    return Fields::aFBL()->count > 0 ? Fields::aFBL() : nullptr;
}

}  // namespace

Map::Map() {
    ++usage;
    if (mapInfo != nullptr || topoMgr == nullptr) return;
    registerCallbacks();
    openMap();
    if (!isMapClosed()) addGTMInput();
}

void Map::openMap() {
    if (mapInfo != nullptr) QZwFreeMapInfo(mapInfo);
    mapInfo = QZwGetMapInfo();
    if (mapInfo == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    QZwFieldBindList* config = QZwGetAppConfigValues(mapInfo, "XX Map");
    if (config != nullptr) {
        readAppConfig(config);
        QZwDbFreeFieldBindList(config);
    }
    resynchronize();
}

int Map::registerCallbacks() {
    int rc = 0;
    for (const Registration& r : registrations) {
        void* data = r.userData < 0 ? static_cast<void*>(this) : reinterpret_cast<void*>(static_cast<intptr_t>(r.userData));
        if (QZwAddCallback(r.event, capabilities(r), r.proc, data) < 0) {
            QZwDebug(__FILE__, __LINE__);
            rc = -1;
        }
        FreeFBL();
        if (rc != 0) break;
    }
    return rc;
}

void Map::unregisterCallbacks() {
    if (QZwRemoveInput(inputIdforGTMEvent) < 0) QZwDebug(__FILE__, __LINE__);
    inputIdforGTMEvent = 0;
    if (QZwRemoveActionCallback("pswitch") < 0) QZwDebug(__FILE__, __LINE__);
    // Every registration but the save-as and deletion of maps, whose
    // symbol-list fields must follow even after the map closed.
    for (const Registration& r : registrations) {
        if (r.event == 36 || r.event == 37) continue;
        if (QZwRemoveCallback(r.event, r.proc) < 0) QZwDebug(__FILE__, __LINE__);
    }
}

void Map::addGTMInput() {
    int fd = topoMgr != nullptr ? topoMgr->getSocketId() : -1;
    inputIdforGTMEvent = QZwAddInput(fd, 1, GTMNotifyCallback, this);
    if (inputIdforGTMEvent == 0) QZwDebug(__FILE__, __LINE__);
}

void Map::refreshObjectByKind(QZwObjectId obj, QZwSubmapId submap, Symbol* view, int flags) {
    if (oGetBoolField(obj, isBox_index) == 1 || oGetBoolField(obj, isGraph_index) == 1)
        GraphMap::synchGraphObject(obj, submap, view, flags);
    else if (oGetBoolField(obj, isArc_index) == 1)
        ArcMap::synchArcObject(obj, submap, view, flags);
    else if (oGetBoolField(obj, isSimpleConnection_index) == 1)
        SconnMap::synchSconnObject(obj, submap, view, flags);
    else if (oGetBoolField(obj, isVertex_index) == 1)
        VertexMap::synchVertexObject(obj, submap, view, flags);
}
