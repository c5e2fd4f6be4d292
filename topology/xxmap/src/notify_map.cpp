// The map application's dispatch of one notification to the map object of
// its table. The daemon has already mirrored the row: the entry carries the
// object id it stored, or -1 for a row it refused.
#include <memory>
#include <new>

#include "ArcMap.h"
#include "GTMNotify.h"
#include "GraphMap.h"
#include "MemberArcMap.h"
#include "MemberMap.h"
#include "SapMap.h"
#include "SconnMap.h"
#include "VertexMap.h"
#include "aGraphMap.h"
#include "aMemberMap.h"
#include "ulArcMap.h"
#include "ulSconnMap.h"
#include "vadodebug.h"

namespace {

// The table's map object (its row part and its submap part), or null for a
// table or kind the map does not show.
template <class T>
std::unique_ptr<T> make(Entry* e) {
    return std::unique_ptr<T>(new (std::nothrow) T(e));
}

// Hands the kind to the object's submap part when the row was accepted and
// the object is managed; the object lives for this call alone.
template <class T>
void apply(Entry* e) {
    std::unique_ptr<T> m = make<T>(e);
    if (m == nullptr) {
        Dbg(__FILE__, __LINE__, "GTMNotifyToMap", "Could not process a notification from dadi.", 4);
        return;
    }
    if (refused(e) || !m->isManaged(Map::mapInfo)) return;
    m->notify(e->getNotifId());
}

}  // namespace

bool GTMNotifyReachesMap(tableIds table, gtmNotification kind, int permissions) {
    // A map opened read-only shows the states alone.
    if (permissions == 1 && kind != gtmStatus) return false;
    switch (table) {
    case vertexTableId:
    case simpleConnTableId:
    case arcTableId: return kind != gtmCreate;
    case addMembersTableId: return kind != gtmDelete;
    case ulConnectionTableId:
    case ulArcTableId:
    case graphTableId:
    case membersTableId:
    case maGraphTableId:
    case addGraphTableId:
    case sapTableId: return true;
    default: return false;
    }
}

void GTMNotifyToMap(Entry* entry) {
    if (entry == nullptr) {
        Dbg(__FILE__, __LINE__, "GTMNotifyToMap", "Received a NULL notification from dadi.", 4);
        return;
    }
    if (refused(entry)) return;
    const int permissions = Map::mapInfo != nullptr ? Map::mapInfo->permissions : 0;
    if (!GTMNotifyReachesMap(entry->getTableId(), entry->getNotifId(), permissions)) return;
    switch (entry->getTableId()) {
    case vertexTableId: apply<VertexMap>(entry); break;
    case simpleConnTableId: apply<SconnMap>(entry); break;
    case ulConnectionTableId: apply<ulSconnMap>(entry); break;
    case arcTableId: apply<ArcMap>(entry); break;
    case ulArcTableId: apply<ulArcMap>(entry); break;
    case graphTableId: apply<GraphMap>(entry); break;
    case membersTableId: apply<MemberMap>(entry); break;
    case maGraphTableId: apply<MemberArcMap>(entry); break;
    case addGraphTableId: apply<aGraphMap>(entry); break;
    case addMembersTableId: apply<aMemberMap>(entry); break;
    case sapTableId: apply<SapMap>(entry); break;
    default: break;
    }
}
