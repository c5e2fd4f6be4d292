// The open map's state shared by every map-side object: the counting of
// users, the configuration read from the map, the submaps noted during one
// batch of notifications.
#include <cstring>

#include "Map.h"
#include "vadodebug.h"

QZwMapInfo* Map::mapInfo = nullptr;
int Map::usage = 0;
bool Map::PropagatePerProtocol = false;
int Map::FlushTrigger = 0;
int Map::FlushTimeOut = 0;
int Map::inputIdforGTMEvent = 0;
ObjectLst Map::submapsToSynchAfterNotify;
Map* theMap = nullptr;

Map::Map(int n) : XXMap(n) { ++usage; }

Map::Map(const Map& other) : Synch(other), Fields(other), XXMap(other) { ++usage; }

Map::~Map() {
    if (--usage <= 0) {
        usage = 0;
        if (mapInfo != nullptr) QZwFreeMapInfo(mapInfo);
        mapInfo = nullptr;
    }
}

void Map::readAppConfig(QZwFieldBindList* config) {
    if (config == nullptr) return;
    QZwFieldId status = QZwDbFieldNameToFieldId("XXMAP Protocol Status");
    QZwFieldId trigger = QZwDbFieldNameToFieldId("XXMAP Flush Trigger");
    QZwFieldId timeOut = QZwDbFieldNameToFieldId("XXMAP Flush TimeOut");
    for (int i = 0; i < config->count; ++i) {
        const QZwFieldBinding& b = config->fields[i];
        if (b.field_val == nullptr || b.field_val->is_list) continue;
        if (b.field_id == status && status != 0) PropagatePerProtocol = b.field_val->un.bool_val != 0;
        else if (b.field_id == trigger && trigger != 0) FlushTrigger = b.field_val->un.int_val;
        else if (b.field_id == timeOut && timeOut != 0) FlushTimeOut = b.field_val->un.int_val * 1000;
    }
}

int Map::updateMode(int flags) {
    if (flags & 6) return !(flags & 1) || (flags & 8) ? 1 : 3;
    return (flags & 0x100) ? 1 : 0;
}

void Map::noteSubmapToSynch(void* submap) {
    if (!submapsToSynchAfterNotify.isIn(submap)) submapsToSynchAfterNotify.append(submap);
}
