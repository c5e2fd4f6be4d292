// The private ndbm store: its files, record reads and writes, node chains,
// lists and the store switch it installs on a handle.
#include "ndbm_lock.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_log.h"
#include "topo_ndbm.h"
#include "topo_xdr.h"

#include "qzsafefile.h"
#include "qzwdb.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <algorithm>
#include <vector>

extern "C" {
uint32_t ndbm_buffersize = 106496;
int ndbm_open_flag_test = 0;
}

namespace {

const char* const kFileNames[NDBM_FILES] = {"ifinfo", "nodeinfo", "seginfo", "netinfo", "topoinfo"};

// A record of a file that does not decode. The files' own decode callbacks
// hand it back in place of null, so that a walk steps over a damaged record
// instead of ending at it; every read turns it into "no record".
char g_undecodable;
void* const kUndecodable = &g_undecodable;

template <void* (*Read)(const char*, int)>
void* fileDecode(char* data, int length) {
    void* rec = Read(data, length);
    return rec ? rec : kUndecodable;
}

const QZdbmDecodeProc kFileDecoders[NDBM_FILES] = {fileDecode<readIfInfo>, fileDecode<readNodeInfo>,
                                                   fileDecode<readSegment>, fileDecode<readNetwork>,
                                                   fileDecode<readTopoInfo>};
const QZdbmEncodeProc kFileEncoders[NDBM_FILES] = {encodeIfInfo, encodeNodeInfo, encodeSegment, encodeNetwork,
                                                   encodeTopoInfo};

QZ_dbm_db* fileOf(TopoHandle th, int file) {
    NdbmTopoDb* db = ndbmStoreOf(th);
    return db ? db->files[file] : nullptr;
}

// Reads a record by key, or the next of the file's walk, without the
// placeholder of an undecodable record.
void* getByKey(TopoHandle th, int file, TopoObjectId id) {
    QZ_dbm_db* f = fileOf(th, file);
    if (!f) return nullptr;
    NdbmLock lock(th, NDBM_BIT(file), true);
    if (!lock.held()) return nullptr;
    void* rec = _QZ_dbm_db_get(f, &id, sizeof id);
    return rec == kUndecodable ? nullptr : rec;
}

// The next decodable record of the walk (damaged ones are stepped over).
void* nextOfWalk(TopoHandle th, int file) {
    QZ_dbm_db* f = fileOf(th, file);
    if (!f) return nullptr;
    NdbmLock lock(th, NDBM_BIT(file), true);
    if (!lock.held()) return nullptr;
    for (;;) {
        void* rec = _QZ_dbm_db_getnext(f);
        if (rec != kUndecodable) return rec;
    }
}

int storeByKey(TopoHandle th, int file, TopoObjectId id, void* record) {
    QZ_dbm_db* f = fileOf(th, file);
    if (!f) return -1;
    NdbmLock lock(th, NDBM_BIT(file), false);
    if (!lock.held()) return -1;
    return _QZ_dbm_db_store(f, &id, sizeof id, record);
}

int deleteByKey(TopoHandle th, int file, TopoObjectId id) {
    QZ_dbm_db* f = fileOf(th, file);
    if (!f) return -1;
    NdbmLock lock(th, NDBM_BIT(file), false);
    if (!lock.held()) return -1;
    return _QZ_dbm_db_delete(f, &id, sizeof id);
}

// Files a store creates belong to group "qz" with the store's modes,
// whatever the creating process's umask.
void shareWithGroup(int fd, mode_t mode) {
    if (fd < 0) return;
    struct group gr;
    struct group* found = nullptr;
    char buf[4096];
    if (getgrnam_r("qz", &gr, buf, sizeof buf, &found) == 0 && found) (void)!fchown(fd, (uid_t)-1, found->gr_gid);
    (void)fchmod(fd, mode);
}

int32_t pageCount() {
    return ndbm_buffersize == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(ndbm_buffersize >> 13);
}

void unsupported(TopoHandle th) { topoSetError(th, TOPO_E_NOTSUPP, 0); }

// ---- switch slots the store does not offer ------------------------------------------

int noNetMask(TopoHandle th, ipAddr_t, ipAddr_t) {
    unsupported(th);
    return 0;
}
Network noNetworkByName(TopoHandle th, const char*) {
    unsupported(th);
    return nullptr;
}
Network noNetworkByAddr(TopoHandle th, ipAddr_t) {
    unsupported(th);
    return nullptr;
}
Segment noSegmentByName(TopoHandle th, const char*) {
    unsupported(th);
    return nullptr;
}
NodeInfo noNodeByName(TopoHandle th, const char*) {
    unsupported(th);
    return nullptr;
}
NodeInfo noNodeByAddr(TopoHandle th, ipAddr_t, IfInfo*) {
    unsupported(th);
    return nullptr;
}
NodeInfo noNodeByLLA(TopoHandle th, const Octet*, int, IfInfo*) {
    unsupported(th);
    return nullptr;
}
NodeInfo noNodeByIfID(TopoHandle th, TopoObjectId, IfInfo*) {
    unsupported(th);
    return nullptr;
}
Wrapper noChangedObjs(TopoHandle th, TimeStamp, uint32_t) {
    unsupported(th);
    return nullptr;
}
Wrapper noChanged(TopoHandle th, TimeStamp) {
    unsupported(th);
    return nullptr;
}
Wrapper noListById(TopoHandle th, TopoObjectId) {
    unsupported(th);
    return nullptr;
}

using NextFn = std::function<void*(TopoHandle)>;

// A list of every record of a walk: null for an empty file. Records are
// fresh copies, never already on the list, so each is linked at the tail
// without the list's search for duplicates (which made a walk quadratic). A
// walk only reads: it changes neither the files' cache nor syncs them.
Wrapper listOf(TopoHandle th, unsigned files, int walked, const NextFn& next) {
    NdbmTopoDb* db = ndbmStoreOf(th);
    if (!db) return nullptr;
    Wrapper list = wrapperListNew();
    if (!list) return nullptr;
    NdbmLock lock(th, files, true);
    if (!lock.held()) {
        wrapperListFree(list);
        return nullptr;
    }
    db->files[walked]->first_get = 1;
    bool failed = false;
    bool any = false;
    while (void* rec = next(th)) {
        Wrapper node = newWrapperPair(rec, nullptr);
        if (!node) {
            freeObject(static_cast<Obj>(rec));
            failed = true;
            break;
        }
        node->prev = list->prev;
        node->next = list;
        list->prev->next = node;
        list->prev = node;
        any = true;
    }
    if (failed) {
        wrapperListFreeAll(list);
        return nullptr;
    }
    if (!any) {
        wrapperListFree(list);
        return nullptr;
    }
    return list;
}

// Links the interface chain of a node read from "nodeinfo"; a missing
// interface or one that names another node ends the chain there. fetch gives
// a fresh copy of the interface stored under an id, or null.
template <typename Fetch>
NodeInfo linkInterfaces(NodeInfo node, Fetch fetch) {
    if (!node) return nullptr;
    node->node_ifs = nullptr;
    counter_t count = 0;
    IfInfo last = nullptr;
    TopoObjectId id = node->node_first_ifid;
    while (id) {
        IfInfo ifp = fetch(id);
        bool foreign = ifp && ifp->if_nodeid != node->node_obj.obj_id;
        if (!ifp || foreign) {
            if (foreign) freeInterfaceCopy(ifp);
            if (last)
                last->if_next_ifid = 0;
            else
                node->node_first_ifid = 0;
            break;
        }
        ifp->if_next = nullptr;
        ifp->if_prev = last;
        if (last)
            last->if_next = ifp;
        else
            node->node_ifs = ifp;
        ifp->if_node = node;
        ifp->if_nodeid = node->node_obj.obj_id;
        last = ifp;
        ++count;
        id = ifp->if_next_ifid;
        // A chain that comes back on itself would never end.
        if (count > 0xFFFFFF) break;
    }
    node->node_ifcnt = count;
    return node;
}

// ---- the switch's own slots ------------------------------------------------------------

Obj getObjByNameSlot(TopoHandle th, const char* name, int kind) { return ndbmGetObjByName(th, name, kind); }
Obj getObjByIdSlot(TopoHandle th, TopoObjectId id, int kind) { return ndbmGetObjById(th, id, kind); }

}  // namespace

// ---- locks ---------------------------------------------------------------------------------

NdbmTopoDb* ndbmStoreOf(TopoHandle th) {
    NdbmTopoDb* db = th ? static_cast<NdbmTopoDb*>(th->priv) : nullptr;
    if (!db) topoSetError(th, TOPO_E_NULLPTR, 0);
    return db;
}

NdbmLock::NdbmLock(TopoHandle th, unsigned files, bool shared) : db_(ndbmStoreOf(th)), files_(0) {
    if (!db_) return;
    for (int f = 0; f < NDBM_FILES; ++f) {
        if (!(files & NDBM_BIT(f))) continue;
        states_[f] = _QZ_lock_dbm_db(db_->files[f], shared ? QZ_DBM_LOCK_SHARED : 0);
        if (states_[f] < 0) {
            int e = errno;
            release();
            topoSetError(th, TOPO_E_SYSTEM, e);
            return;
        }
        files_ |= NDBM_BIT(f);
    }
    held_ = true;
}

NdbmLock::~NdbmLock() { release(); }

void NdbmLock::release() {
    for (int f = NDBM_FILES - 1; f >= 0; --f)
        if (files_ & NDBM_BIT(f)) _QZ_unlock_dbm_db(db_->files[f], states_[f]);
    files_ = 0;
}

extern "C" {

// ---- codec wrappers ------------------------------------------------------------------------

// Records are read straight from their bytes; xdr_object, whose kind comes
// first, reads through an XDR stream.
#define TOPO_CODEC_WRAPPERS(Name, routine, Type)                                                   \
    void* decode##Name(char* data, int length) { return read##Name(data, length); }              \
    int encode##Name(void* record, char** data, int* length) {                                     \
        return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(routine));       \
    }

TOPO_CODEC_WRAPPERS(TopoInfo, xdr_topoinfo, TopoInfo)
TOPO_CODEC_WRAPPERS(Network, xdr_network, Network)
TOPO_CODEC_WRAPPERS(Segment, xdr_segment, Segment)
TOPO_CODEC_WRAPPERS(NodeInfo, xdr_nodeinfo, NodeInfo)
TOPO_CODEC_WRAPPERS(IfInfo, xdr_if_info, IfInfo)
TOPO_CODEC_WRAPPERS(NodeInfo1, xdr_nodeinfo1, NodeInfo)
TOPO_CODEC_WRAPPERS(IfInfo1, xdr_if_info1, IfInfo)

void* decodeObject(char* data, int length) {
    return _QZ_decodeit_xdr(data, length, reinterpret_cast<xdrproc_t>(xdr_object));
}
int encodeObject(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_object));
}

#undef TOPO_CODEC_WRAPPERS

// ---- opening and closing ------------------------------------------------------------------------

const char* topoDbPath(const char* name) { return _QZwDbBuildDbPath(name, "topo"); }

int topoDbExists(const char* name) {
    const char* path = topoDbPath(name);
    struct stat st;
    return path && stat(path, &st) == 0 ? 1 : 0;
}

// The directory is made and its group and mode set through one descriptor
// that reached it without following a link: the object database's directory
// above it may be one a member of the group made.
int createTopoDirectory(const char* path, int mode) {
    bool made = false;
    int fd = path ? QZopenDirNoFollow(path, true, static_cast<mode_t>(mode) & 0777, &made) : -1;
    if (!path) errno = EINVAL;
    if (fd < 0) {
        int e = errno;
        dblogPrint(nullptr, DBLOG_ERROR, "Could not create directory %s: %s", path ? path : "(null)", strerror(e));
        errno = e;
        return -1;
    }
    if (made) shareWithGroup(fd, static_cast<mode_t>(mode));
    close(fd);
    return 0;
}

int createMainDatabase(const char* name, int mode) {
    if (_QZwDbMakeDbDir(name) < 0) {
        int e = errno;
        dblogPrint(nullptr, DBLOG_ERROR, "Could not create main database directory: %s.", strerror(e));
        errno = e;
        return -1;
    }
    const char* path = topoDbPath(name);
    std::string dir = path ? path : "";
    return createTopoDirectory(path ? dir.c_str() : nullptr, mode);
}

void closeNdbmFiles(NdbmTopoDb* db) {
    if (!db) return;
    for (int f = NDBM_FILES - 1; f >= 0; --f)
        if (db->files[f]) _QZ_dbm_db_close(db->files[f]);
    free(db->dbname);
    memset(db, 0xFD, sizeof *db);
    free(db);
}

NdbmTopoDb* openNdbmFiles(const char* name, int flags, int mode) {
    if ((flags & O_CREAT) && createMainDatabase(name, TOPO_NDBM_DIR_MODE) < 0) {
        topoSetError(nullptr, TOPO_E_OPEN, errno);
        return nullptr;
    }
    const char* built = topoDbPath(name);
    if (!built) {
        topoSetError(nullptr, TOPO_E_OPEN, errno ? errno : EINVAL);
        return nullptr;
    }
    std::string dir = built;
    NdbmTopoDb* db = static_cast<NdbmTopoDb*>(calloc(1, sizeof(NdbmTopoDb)));
    if (!db) topmOutOfMemory(nullptr);
    db->pages = pageCount();
    bool failed = false;
    int openErrno = 0;
    for (int f = 0; f < NDBM_FILES; ++f) {
        std::string marker = dir + "/" + kFileNames[f] + ".dir";
        bool existed = access(marker.c_str(), F_OK) == 0;
        db->files[f] = _QZ_dbm_db_open(dir.c_str(), kFileNames[f], flags, mode, kFileDecoders[f], kFileEncoders[f]);
        if (!db->files[f]) {
            if (!failed) openErrno = errno;
            failed = true;
            continue;
        }
        if (!existed && (flags & O_CREAT)) {
            shareWithGroup(_QZ_dbm_db_dirfno(db->files[f]), static_cast<mode_t>(mode));
            shareWithGroup(_QZ_dbm_db_pagfno(db->files[f]), static_cast<mode_t>(mode));
        }
    }
    if (failed) {
        topoSetError(nullptr, TOPO_E_OPEN, openErrno);
        closeNdbmFiles(db);
        return nullptr;
    }
    db->dbname = strdup(name ? name : _QZwDbGetDefDbName());
    if (!db->dbname) topmOutOfMemory(nullptr);
    for (int f = 0; f < NDBM_FILES; ++f) _QZ_dbm_db_disable_lock_on_access(db->files[f]);
    ndbm_open_flag_test = 1;
    return db;
}

void closeTopologyNdbmDatabase(TopoHandle th) {
    if (!th) return;
    closeNdbmFiles(static_cast<NdbmTopoDb*>(th->priv));
    free(th->dbname);
    free(th);
}

namespace {

// The handle works on the store's files from now on.
int attachStore(TopoHandle th, NdbmTopoDb* db) {
    if (!db) return -1;
    th->priv = db;
    th->swtch = &ndbm_switch;
    free(th->dbname);
    th->dbname = strdup(db->dbname);
    if (!th->dbname) topmOutOfMemory(th);
    return 0;
}

}  // namespace

int openTopologyNdbmDatabase(TopoHandle th, const char* name) {
    return attachStore(th, openNdbmFiles(name, O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE));
}

void ndbmBeginBatch(TopoHandle th) {
    if (!th || th->swtch != &ndbm_switch) return;
    NdbmTopoDb* db = ndbmStoreOf(th);
    if (!db || db->batch++ != 0) return;
    // In file order, as every lock of the store is taken. A lock that cannot
    // be had leaves its file to the stores' own locks.
    for (int f = 0; f < NDBM_FILES; ++f)
        db->batch_locks[f] = _QZ_lock_dbm_db(db->files[f], _QZ_dbm_db_rdonly(db->files[f]) ? QZ_DBM_LOCK_SHARED : 0);
    for (int f = 0; f < NDBM_FILES; ++f) {
        _QZ_dbm_db_start_buffering(db->files[f], db->pages);
        if (db->batch_locks[f] >= 0) _QZ_dbm_db_map(db->files[f], 1);
    }
}

void ndbmEndBatch(TopoHandle th) {
    if (!th || th->swtch != &ndbm_switch) return;
    NdbmTopoDb* db = ndbmStoreOf(th);
    if (!db || db->batch <= 0 || --db->batch != 0) return;
    for (int f = 0; f < NDBM_FILES; ++f) {
        _QZ_dbm_db_stop_buffering(db->files[f]);
        _QZ_dbm_db_map(db->files[f], 0);
    }
    for (int f = NDBM_FILES - 1; f >= 0; --f)
        if (db->batch_locks[f] >= 0) _QZ_unlock_dbm_db(db->files[f], db->batch_locks[f]);
}

TopoHandle openTopologyNdbm(const char* name, EventInfo ei) {
    return openTopologyHandle(name, ei, openTopologyNdbmDatabase);
}

namespace {

// A store that is already there, whole: nothing is made, neither a directory
// nor a file, so a name a peer sends can only reach what root's tools made.
int openExistingNdbmDatabase(TopoHandle th, const char* name) {
    const char* path = topoDbPath(name);
    int dir = path ? QZopenDirNoFollow(path) : -1;
    if (dir < 0) {
        topoSetError(nullptr, TOPO_E_OPEN, path ? errno : EINVAL);
        return -1;
    }
    close(dir);
    return attachStore(th, openNdbmFiles(name, O_RDWR, TOPO_NDBM_FILE_MODE));
}

}  // namespace

TopoHandle openTopologyNdbmExisting(const char* name, EventInfo ei) {
    return openTopologyHandle(name, ei, openExistingNdbmDatabase);
}

// ---- records --------------------------------------------------------------------------------------

IfInfo ndbmGetIfInfo(TopoHandle th, TopoObjectId id) { return static_cast<IfInfo>(getByKey(th, NDBM_IFINFO, id)); }
IfInfo ndbmNextIfInfo(TopoHandle th) { return static_cast<IfInfo>(nextOfWalk(th, NDBM_IFINFO)); }
int ndbmStoreIfInfo(TopoHandle th, IfInfo ifp) {
    return ifp ? storeByKey(th, NDBM_IFINFO, ifp->if_obj.obj_id, ifp) : -1;
}
int ndbmDeleteIfInfo(TopoHandle th, IfInfo ifp) { return ifp ? deleteByKey(th, NDBM_IFINFO, ifp->if_obj.obj_id) : -1; }

TopoInfo ndbmGetTopoInfo(TopoHandle th) {
    QZ_dbm_db* f = fileOf(th, NDBM_TOPOINFO);
    if (!f) return nullptr;
    NdbmLock lock(th, NDBM_BIT(NDBM_TOPOINFO), true);
    if (!lock.held()) return nullptr;
    f->first_get = 1;
    return static_cast<TopoInfo>(nextOfWalk(th, NDBM_TOPOINFO));
}
int ndbmStoreTopoInfo(TopoHandle th, TopoInfo ti) {
    return ti ? storeByKey(th, NDBM_TOPOINFO, ti->topo_obj.obj_id, ti) : -1;
}

Network ndbmGetNetwork(TopoHandle th, TopoObjectId id) {
    return static_cast<Network>(getByKey(th, NDBM_NETINFO, id));
}
Network ndbmNextNetwork(TopoHandle th) { return static_cast<Network>(nextOfWalk(th, NDBM_NETINFO)); }
int ndbmStoreNetwork(TopoHandle th, Network net) {
    return net ? storeByKey(th, NDBM_NETINFO, net->net_obj.obj_id, net) : -1;
}
int ndbmDeleteNetwork(TopoHandle th, Network net) {
    return net ? deleteByKey(th, NDBM_NETINFO, net->net_obj.obj_id) : -1;
}

Segment ndbmGetSegment(TopoHandle th, TopoObjectId id) {
    return static_cast<Segment>(getByKey(th, NDBM_SEGINFO, id));
}
Segment ndbmNextSegment(TopoHandle th) { return static_cast<Segment>(nextOfWalk(th, NDBM_SEGINFO)); }
int ndbmStoreSegment(TopoHandle th, Segment seg) {
    return seg ? storeByKey(th, NDBM_SEGINFO, seg->seg_obj.obj_id, seg) : -1;
}
int ndbmDeleteSegment(TopoHandle th, Segment seg) {
    return seg ? deleteByKey(th, NDBM_SEGINFO, seg->seg_obj.obj_id) : -1;
}

NodeInfo ndbmGetNode(TopoHandle th, TopoObjectId id) {
    NdbmLock lock(th, NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO), true);
    if (!lock.held()) return nullptr;
    return linkInterfaces(static_cast<NodeInfo>(getByKey(th, NDBM_NODEINFO, id)),
                          [th](TopoObjectId i) { return ndbmGetIfInfo(th, i); });
}

NodeInfo ndbmNextNode(TopoHandle th) {
    NdbmLock lock(th, NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO), true);
    if (!lock.held()) return nullptr;
    return linkInterfaces(static_cast<NodeInfo>(nextOfWalk(th, NDBM_NODEINFO)),
                          [th](TopoObjectId i) { return ndbmGetIfInfo(th, i); });
}

int ndbmStoreNode(TopoHandle th, NodeInfo node) {
    NdbmTopoDb* db = ndbmStoreOf(th);
    if (!db || !node) return -1;
    NdbmLock lock(th, NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO), false);
    if (!lock.held()) return -1;
    NodeInfo copy = copyNode(node);
    TopoObjectId nodeId = copy->node_obj.obj_id;
    copy->node_first_ifid = copy->node_ifs ? copy->node_ifs->if_obj.obj_id : 0;
    // Inside a batch the batch's end syncs the interfaces.
    bool buffered = node->node_ifcnt > 1 && db->batch == 0;
    if (buffered) _QZ_dbm_db_start_buffering(db->files[NDBM_IFINFO], db->pages);
    // A node whose interfaces did not all reach the file is not stored
    // whole: the caller must keep its changes.
    bool interfacesStored = true;
    for (IfInfo p = copy->node_ifs; p; p = p->if_next) {
        p->if_next_ifid = p->if_next ? p->if_next->if_obj.obj_id : 0;
        p->if_nodeid = nodeId;
        if (ndbmStoreIfInfo(th, p) < 0) interfacesStored = false;
    }
    IfInfo ifs = copy->node_ifs;
    counter_t count = copy->node_ifcnt;
    copy->node_ifs = nullptr;
    copy->node_ifcnt = 0;
    int rc = storeByKey(th, NDBM_NODEINFO, nodeId, copy);
    copy->node_ifs = ifs;
    copy->node_ifcnt = count;
    freeNodeCopy(copy);
    if (buffered) _QZ_dbm_db_stop_buffering(db->files[NDBM_IFINFO]);
    if (rc >= 0 && !interfacesStored) rc = -1;
    return rc;
}

int ndbmStoreNodeRecord(TopoHandle th, NodeInfo node) {
    if (!ndbmStoreOf(th) || !node) return -1;
    // Stored without its interfaces, as ndbmStoreNode stores it; the caller's
    // record is left as it came.
    IfInfo ifs = node->node_ifs;
    counter_t count = node->node_ifcnt;
    TopoObjectId first = node->node_first_ifid;
    node->node_first_ifid = ifs ? ifs->if_obj.obj_id : 0;
    node->node_ifs = nullptr;
    node->node_ifcnt = 0;
    int rc = storeByKey(th, NDBM_NODEINFO, node->node_obj.obj_id, node);
    node->node_ifs = ifs;
    node->node_ifcnt = count;
    node->node_first_ifid = first;
    return rc;
}

int ndbmDeleteNode(TopoHandle th, NodeInfo node) {
    if (!node) return -1;
    NdbmLock lock(th, NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO), false);
    if (!lock.held()) return -1;
    for (IfInfo p = node->node_ifs; p; p = p->if_next) ndbmDeleteIfInfo(th, p);
    return deleteByKey(th, NDBM_NODEINFO, node->node_obj.obj_id);
}

// ---- lists and lookups by kind -----------------------------------------------------------------------

Wrapper ndbmListNetworks(TopoHandle th) {
    return listOf(th, NDBM_BIT(NDBM_NETINFO), NDBM_NETINFO, [](TopoHandle h) -> void* { return ndbmNextNetwork(h); });
}

Wrapper ndbmListSegments(TopoHandle th) {
    return listOf(th, NDBM_BIT(NDBM_SEGINFO), NDBM_SEGINFO, [](TopoHandle h) -> void* { return ndbmNextSegment(h); });
}

// The interface file is read in one walk first, each record under its key,
// and the nodes' chains are linked from what it read: one pass over each file
// instead of a fetch by key for every interface. A record a chain takes a
// second time (a chain through another node's interface, or one that comes
// back on itself) is fetched afresh, as the node-by-node read does. What the
// walk read is kept in one array sorted by key: a node and a free per
// interface in a hash table cost the load more than the records' decoding.
Wrapper ndbmListNodes(TopoHandle th) {
    const unsigned files = NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO);
    NdbmTopoDb* db = ndbmStoreOf(th);
    if (!db) return nullptr;
    NdbmLock lock(th, files, true);
    if (!lock.held()) return nullptr;
    struct Read {
        TopoObjectId id;
        IfInfo ifp;  // null once a chain took it
    };
    std::vector<Read> read;
    QZ_dbm_db* ifFile = db->files[NDBM_IFINFO];
    ifFile->first_get = 1;
    while (IfInfo ifp = ndbmNextIfInfo(th)) {
        TopoObjectId key = 0;
        if (ifFile->walk_key && ifFile->walk_length == static_cast<int>(sizeof key)) {
            memcpy(&key, ifFile->walk_key, sizeof key);
            read.push_back({key, ifp});
            continue;
        }
        freeInterfaceCopy(ifp);
    }
    // gdbm's keys are unique, so no key comes twice.
    std::sort(read.begin(), read.end(), [](const Read& a, const Read& b) { return a.id < b.id; });
    auto fetch = [&](TopoObjectId id) -> IfInfo {
        auto at = std::lower_bound(read.begin(), read.end(), id, [](const Read& r, TopoObjectId k) { return r.id < k; });
        if (at == read.end() || at->id != id) return nullptr;
        if (!at->ifp) return ndbmGetIfInfo(th, id);
        IfInfo ifp = at->ifp;
        at->ifp = nullptr;
        return ifp;
    };
    Wrapper list = listOf(th, files, NDBM_NODEINFO, [&](TopoHandle h) -> void* {
        return linkInterfaces(static_cast<NodeInfo>(nextOfWalk(h, NDBM_NODEINFO)), fetch);
    });
    for (Read& left : read)
        if (left.ifp) freeInterfaceCopy(left.ifp);
    return list;
}

Wrapper ndbmListObjects(TopoHandle th, int kind) {
    switch (kind) {
    case TOPO_NETWORK: return ndbmListNetworks(th);
    case TOPO_SEGMENT: return ndbmListSegments(th);
    case TOPO_NODE: return ndbmListNodes(th);
    default: topoSetError(th, TOPO_E_BADTYPE, 0); return nullptr;
    }
}

Obj ndbmGetObjByName(TopoHandle th, const char* name, int kind) {
    switch (kind) {
    case TOPO_TOPINFO: return reinterpret_cast<Obj>(ndbmGetTopoInfo(th));
    case TOPO_NETWORK: return reinterpret_cast<Obj>(noNetworkByName(th, name));
    case TOPO_SEGMENT: return reinterpret_cast<Obj>(noSegmentByName(th, name));
    case TOPO_NODE: return reinterpret_cast<Obj>(noNodeByName(th, name));
    case TOPO_IF:
    case TOPO_ANY: unsupported(th); return nullptr;
    default: topoSetError(th, TOPO_E_BADTYPE, 0); return nullptr;
    }
}

Obj ndbmGetObjById(TopoHandle th, TopoObjectId id, int kind) {
    switch (kind) {
    case TOPO_TOPINFO: return reinterpret_cast<Obj>(ndbmGetTopoInfo(th));
    case TOPO_NETWORK: return reinterpret_cast<Obj>(ndbmGetNetwork(th, id));
    case TOPO_SEGMENT: return reinterpret_cast<Obj>(ndbmGetSegment(th, id));
    case TOPO_NODE: return reinterpret_cast<Obj>(ndbmGetNode(th, id));
    case TOPO_IF: return reinterpret_cast<Obj>(noNodeByIfID(th, id, nullptr));
    case TOPO_ANY: unsupported(th); return nullptr;
    default: topoSetError(th, TOPO_E_BADTYPE, 0); return nullptr;
    }
}

// ---- the switch ----------------------------------------------------------------------------------------

struct TopoStoreSwitch ndbm_switch = {
    closeTopologyNdbmDatabase,  // 0
    noNetMask,                  // 1
    getObjByNameSlot,           // 2
    getObjByIdSlot,             // 3
    ndbmGetTopoInfo,            // 4
    updateTopoDbFields,         // 5
    noNetworkByName,            // 6
    noNetworkByAddr,            // 7
    ndbmGetNetwork,             // 8
    updateNetDbFields,          // 9
    noSegmentByName,            // 10
    ndbmGetSegment,             // 11
    updateSegDbFields,          // 12
    ndbmNextSegId,              // 13
    noNodeByName,               // 14
    ndbmGetNode,                // 15
    noNodeByAddr,               // 16
    noNodeByLLA,                // 17
    noNodeByIfID,               // 18
    updateNodeDbFields,         // 19
    ndbmListNetworks,           // 20
    ndbmListSegments,           // 21
    ndbmListNodes,              // 22
    ndbmListObjects,            // 23
    noChangedObjs,              // 24
    noChanged,                  // 25
    noListById,                 // 26
    noListById,                 // 27
    noListById,                 // 28
};

}  // extern "C"
