// The one session of the map application with the graph-topology manager,
// shared by every map-side object and opened again by the first object
// after a failed open or after the last user went.
#include "XXMap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qzlookup.h"
#include "qzwapi.h"
#include "vadodebug.h"
#include "zrotsession.h"

TopoMgrSessionAppl* XXMap::topoMgr = nullptr;
TopoTables* XXMap::topoTable = nullptr;
SString XXMap::appN;
int XXMap::usage = 0;
int XXMap::pswitchActionId = 0;

namespace {
const char* const pswitchAction = "pswitch";

void closeSession() {
    delete XXMap::topoTable;
    XXMap::topoTable = nullptr;
    delete XXMap::topoMgr;
    XXMap::topoMgr = nullptr;
}
}  // namespace

XXMap::XXMap() {
    ++usage;
    if (topoMgr != nullptr) return;
    char host[256];
    if (gethostname(host, sizeof host) != 0) {
        Dbg(__FILE__, __LINE__, "XXMap::XXMap", "Can't get client hostname.", 4);
        return;
    }
    host[sizeof host - 1] = '\0';
    char* server = QZDefaultServerName();
    if (server == nullptr || *server == '\0') {
        free(server);
        Dbg(__FILE__, __LINE__, "XXMap::XXMap", "Can't get the QZ server's hostname.", 4);
        return;
    }
    // A client station reaches the server's proxy by its service; the
    // server itself through the proxy's local socket, never dadi's own: a
    // notification must not reach the map before the proxy mirrored its
    // row. Names differing only in case are two hosts as far as this test
    // goes.
    if (strcmp(host, server) != 0)
        topoMgr = new TopoMgrSessionAppl(specialAppl, "xxmd", -1, server);
    else
        topoMgr = new TopoMgrSessionAppl(specialAppl, "/usr/QZ/sockets/xxmd.socket", -1, nullptr);
    free(server);
    if (GtmDebugLog(__FILE__, __LINE__) != 0) {
        closeSession();
        return;
    }
    topoTable = new TopoTables(topoMgr);
    if (GtmDebugLog(__FILE__, __LINE__) != 0) {
        closeSession();
        return;
    }
    setNotifMask();
}

XXMap::XXMap(int) { ++usage; }

XXMap::XXMap(const XXMap&) { ++usage; }

XXMap::~XXMap() {
    if (--usage <= 0) {
        usage = 0;
        closeSession();
    }
}

SString& XXMap::appName() {
    const char* known = static_cast<char*>(appN);
    if (known != nullptr && *known != '\0') return appN;
    char* name = QZwGetAppName();
    if (name != nullptr) {
        appN = name;
        free(name);
    } else if (QZwError() != 5) {
        QZwDebug(__FILE__, __LINE__);
    }
    return appN;
}

void XXMap::setNotifMask() {
    if (topoTable == nullptr) return;
    Entry mask;
    mask.setTableId(trapGenerationId);
    mask.setValidAttributes(0xffff);
    trapGenerationType& t = mask.getRow().trapGenerationEntry;
    for (gtmFixed* on : {&t.newVertexTraps, &t.deletedVertexTraps, &t.vertexStateChangeTraps,
                         &t.vertexVariableChangeTraps, &t.newSimpleConnectionTraps, &t.deletedSimpleConnectionTraps,
                         &t.simpleConnectionStateChangeTraps, &t.simpleConnectionVariableChangeTraps, &t.newArcTraps,
                         &t.deletedArcTraps, &t.arcStateChangeTraps, &t.arcVariableChangeTraps, &t.newGraphTraps,
                         &t.deletedGraphTraps, &t.graphVariableChangeTraps})
        *on = TRAP_ON_7603;
    topoTable->setGTMNotifMask(mask);
    GtmDebugLog(__FILE__, __LINE__);
}

void XXMap::setPswitchSelectionRule(const char* rule) {
    QZwActionRegInfo* info = QZwGetAction(pswitchAction);
    if (info == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    free(info->selection_rule);
    info->selection_rule = strdup(rule != nullptr ? rule : "");
    if (QZwLockRegUpdates(0) != -1) {
        if (QZwSetAction(pswitchAction, info) < 0) QZwDebug(__FILE__, __LINE__);
        if (QZwSaveRegUpdates(0) < 0) QZwDebug(__FILE__, __LINE__);
        QZwUnlockRegUpdates();
    }
    QZwFreeActionRegInfo(info);
}
