// The answers of the topology daemon: gets and updates through the engine's
// object API on the database's private-store handle, and the lookups the
// private store lacks (by name, address, link-level address, interface id,
// changes since a time, members of networks and segments) from the loaded
// topology, reloaded after a change. The load writes what its fix-up makes,
// so the loaded topology answers only with what the store holds; a get of a
// node by id answers from it too while the node and interface files are as
// the load left them.
#include "topm_server.h"

#include "qzdaemon.h"
#include "qzwdb.h"
#include "topo_events.h"
#include "topo_graph.h"
#include "topo_lists.h"
#include "topo_ndbm.h"
#include "topo_records.h"
#ifdef QZTOPMD_EVENTS
#include "qzwevent.h"
#include "topm_event.h"
#endif

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include <sys/stat.h>

#include <set>
#include <vector>

namespace {

// The event source the console shows for the station's services.
const int kServicesSource = 14;

// A reply that says only its status.
bool status(TopmOut& out, respMessage& reply, int stat, int err) {
    reply.setErrStat(stat, err);
    return reply.encode(out) >= 0;
}

// The handle's error as the reply's status; 4 (unknown object) when the
// engine left none.
void refuse(respMessage& reply, TopoHandle th, int fallback = TOPO_E_UNKNOWN) {
    int stat = th && th->errstat ? th->errstat : fallback;
    reply.setErrStat(stat, th && th->errstat ? th->errnum : 0);
}

// The database name the store knows: a "host::" prefix names the daemon's
// host and is dropped; an empty name is the default.
std::string storeName(const char* requested) {
    std::string name = requested ? requested : "";
    size_t sep = name.find("::");
    if (sep != std::string::npos) name = name.substr(sep + 2);
    if (name.empty()) {
        const char* env = getenv("TOPM_DATABASE");
        if (env && *env) name = env;
        sep = name.find("::");
        if (sep != std::string::npos) name = name.substr(sep + 2);
    }
    if (name.empty()) name = QZwDbGetDefDbName();
    return name;
}

// A list of borrowed records of the loaded topology, each once.
class BorrowedList {
public:
    BorrowedList() : list(wrapperListNew()) {}
    ~BorrowedList() { wrapperListFree(list); }
    void add(void* rec) {
        if (rec && seen.insert(rec).second) wrapperListAdd(list, rec, nullptr);
    }
    // The first records of a made-for-the-caller list of pairs (freed here).
    void takeFirsts(Wrapper pairs) {
        if (!pairs) return;
        for (Wrapper w = pairs->next; w != pairs; w = w->next) add(w->first);
        wrapperListFree(pairs);
    }
    Wrapper get() const { return list; }

private:
    Wrapper list;
    std::set<void*> seen;
};

int addToBorrowed(Obj rec, void* user) {
    static_cast<BorrowedList*>(user)->add(rec);
    return 1;
}

// A reply carrying one record that belongs to the loaded topology.
bool sendBorrowed(TopmOut& out, Obj rec, TopoHandle th) {
    objRespMessage reply;
    if (!rec) return status(out, reply, th && th->errstat ? th->errstat : TOPO_E_UNKNOWN, th ? th->errnum : 0);
    reply.setRecord(rec);
    return reply.encode(out) >= 0;
}

// A reply carrying a record the engine made for us.
bool sendOwned(TopmOut& out, Obj rec, TopoHandle th) {
    bool ok = sendBorrowed(out, rec, th);
    if (rec) freeObject(rec);
    return ok;
}

// The file as its store handle last saw it: after a load, the state its
// batch left under its locks (the handle stamps its own writes).
TopmServer::FileStamp seenBy(const QZ_dbm_db* f) {
    TopmServer::FileStamp s;
    if (!f || !f->dbf) return s;
    s.ino = f->seen_ino;
    s.size = f->seen_size;
    s.sec = f->seen_mtime_sec;
    s.nsec = f->seen_mtime_nsec;
    return s;
}

// The file under its name now is the one of the stamp, unwritten since:
// every write of a store file stamps a modification time of its own.
bool unchangedSince(const QZ_dbm_db* f, const TopmServer::FileStamp& was) {
    struct stat st;
    if (!f || was.size < 0 || lstat(f->pag_path, &st) != 0) return false;
    return st.st_ino == was.ino && st.st_size == was.size && st.st_mtim.tv_sec == was.sec &&
           st.st_mtim.tv_nsec == was.nsec;
}

bool sendOwnedList(TopmOut& out, Wrapper list, TopoHandle th) {
    objListRespMessage reply;
    // The stores answer an empty list with none and status 9 (or none at all).
    if (!list && th->errstat != 0 && th->errstat != TOPO_E_EMPTY && th->errstat != TOPO_E_UNKNOWN)
        return status(out, reply, th->errstat, th->errnum);
    reply.setList(list);
    bool ok = reply.encode(out) >= 0;
    if (list) wrapperListFreeAll(list);
    return ok;
}

bool sendBorrowedList(TopmOut& out, const BorrowedList& list) {
    objListRespMessage reply;
    reply.setList(list.get());
    return reply.encode(out) >= 0;
}

}  // namespace

std::string topmFrame(const std::string& message) {
    std::string framed;
    framed.reserve(message.size() + (message.size() / 32764 + 1) * 4);
    for (size_t at = 0; at < message.size(); at += 32764) {
        size_t n = std::min<size_t>(32764, message.size() - at);
        uint32_t word = htonl(static_cast<uint32_t>(n));
        framed.append(reinterpret_cast<const char*>(&word), 4);
        framed.append(message, at, n);
    }
    return framed;
}

TopmServer::TopmServer() = default;

TopmServer::~TopmServer() { closeAll(); }

void TopmServer::closeDatabase(Database& db) {
    if (db.th && db.th->topo) unloadTopology(db.th->topo);
    if (db.th) closeTopologyHandle(db.th);
#ifdef QZTOPMD_EVENTS
    if (db.ei) topmEventClose(db.ei);
    free(db.ei);
#endif
    db.th = nullptr;
    db.ei = nullptr;
}

void TopmServer::closeAll() {
    for (auto& kv : dbs) closeDatabase(*kv.second);
    dbs.clear();
}

bool TopmServer::makeDefaultStore() {
    std::string name = storeName(nullptr);
    topoSetError(nullptr, TOPO_OK, 0);
    NdbmTopoDb* made = openNdbmFiles(name.c_str(), O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE);
    if (!made) {
        qzdLog("database %s: cannot make its store (status %d, errno %d)", name.c_str(), static_cast<int>(topo_errstat), static_cast<int>(topo_errno));
        return false;
    }
    closeNdbmFiles(made);
    return true;
}

TopmServer::Database* TopmServer::open(const char* requested, int* stat, int* err) {
    std::string name = storeName(requested);
    auto it = dbs.find(name);
    if (it != dbs.end()) {
        it->second->lastUse = ++useClock;
        return it->second.get();
    }
    // The name comes from a peer: a plain name of the databases directory,
    // never a path into it or out of it.
    if (name.find('/') != std::string::npos || name[0] == '.') {
        *stat = TOPO_E_OPEN;
        *err = EINVAL;
        qzdLog("database \"%s\" refused: not a plain name", name.c_str());
        return nullptr;
    }
    auto db = std::make_unique<Database>();
    auto dropChannel = [&db] {
#ifdef QZTOPMD_EVENTS
        if (db->ei) topmEventClose(db->ei);
#endif
        free(db->ei);
        db->ei = nullptr;
    };
#ifdef QZTOPMD_EVENTS
    // Each database its own channel, opened as a sender of the services
    // kind: it reads nothing, so the trap stream never piles up on it.
    db->ei = static_cast<EventInfo>(calloc(1, sizeof(event_infoEMS)));
    if (db->ei && topmEventOpen(name.c_str(), nullptr, &db->ei, kServicesSource) < 0) {
        qzdLog("database %s: no event channel to trapd; its changes are not reported", name.c_str());
        free(db->ei);
        db->ei = nullptr;
    }
#endif
    topoSetError(nullptr, TOPO_OK, 0);
    // Root's tools make the databases; a peer's name opens one or nothing.
    db->th = openTopologyNdbmExisting(name.c_str(), db->ei);
    if (!db->th) {
        *stat = topo_errstat ? topo_errstat : TOPO_E_OPEN;
        *err = topo_errno;
        qzdLog("database %s: cannot open its store (status %d, errno %d)", name.c_str(), *stat, *err);
        dropChannel();
        return nullptr;
    }
    db->th->gflags |= TOPO_GF_MIRROR | TOPO_GF_SEND_EVENTS;
    // The loaded topology answers lookups by link-level address and by any id.
    db->th->lflags |= HASH_LLA | LIST_ALL_OBJS;
    if (initTopoQZwDbFields(db->th) < 0) {
        *stat = db->th->errstat ? db->th->errstat : TOPO_E_QZWDB;
        *err = db->th->errnum;
        qzdLog("database %s: the object database's fields are missing (status %d)", name.c_str(), *stat);
        closeTopologyHandle(db->th);
        dropChannel();
        return nullptr;
    }
    // Each open store holds descriptors: the one used longest ago makes room
    // (once the new one opened, so a name that opens nothing closes nothing).
    if (dbs.size() >= kMaxOpenDatabases) {
        auto oldest = dbs.begin();
        for (auto i = dbs.begin(); i != dbs.end(); ++i)
            if (i->second->lastUse < oldest->second->lastUse) oldest = i;
        closeDatabase(*oldest->second);
        dbs.erase(oldest);
        // Closing a handle leaves the engine without a current one.
        db_th = db->th;
    }
    // Without a watch (the kernel refused one) every check looks the files up.
    if (NdbmTopoDb* store = static_cast<NdbmTopoDb*>(db->th->priv)) {
        std::vector<std::string> paths;
        for (int f : {NDBM_IFINFO, NDBM_NODEINFO})
            if (store->files[f] && store->files[f]->pag_path) paths.push_back(store->files[f]->pag_path);
        if (paths.size() != 2 || !db->watch.watch(paths))
            qzdLog("database %s: no watch of its files; each get looks them up", name.c_str());
    }
    Database* raw = db.get();
    raw->lastUse = ++useClock;
    dbs[name] = std::move(db);
    return raw;
}

TopmServer::Database* TopmServer::find(const Client& client) {
    if (client.db.empty()) return nullptr;
    // A database closed to make room is opened again for its clients.
    int stat = 0, err = 0;
    return open(client.db.c_str(), &stat, &err);
}

TopoInfo TopmServer::loaded(Database& db) {
    if (!db.stale && db.th->topo) return db.th->topo;
    if (db.th->topo) unloadTopology(db.th->topo);
    db.th->topo = nullptr;
    // Loaded for writing, as any owner of the store loads it: what the
    // fix-up makes or corrects (a network and segment for an address outside
    // every stored network, a summary the store lacks, interface ids and
    // positions) is stored, mirrored and reported once, so the next load
    // finds it. A read-only load would make them again after every update,
    // each segment and summary with a new object of the object database, and
    // answer with objects the store does not hold.
    TopoInfo topo = loadTopology(db.th, 0);
    db.stale = topo == nullptr;
    NdbmTopoDb* store = static_cast<NdbmTopoDb*>(db.th->priv);
    for (int f = 0; f < NDBM_FILES; ++f) db.loadedFrom[f] = topo && store ? seenBy(store->files[f]) : FileStamp();
    db.loadedSeen = 0;
    return topo;
}

bool TopmServer::filesAsStamped(Database& db, const FileStamp* ifinfo, const FileStamp* nodeinfo, uint64_t& seen) {
    NdbmTopoDb* store = static_cast<NdbmTopoDb*>(db.th->priv);
    if (!store) return false;
    // Read first: a change after this read is noted for the next check, one
    // before it is found by the look-up below.
    const uint64_t now = db.watch.changes();
    if (now != 0 && seen == now) return true;
    seen = 0;
    if (!unchangedSince(store->files[NDBM_IFINFO], *ifinfo) || !unchangedSince(store->files[NDBM_NODEINFO], *nodeinfo))
        return false;
    seen = now;
    return true;
}

NodeInfo TopmServer::currentLoadedNode(Database& db, TopoObjectId id) {
    TopoInfo topo = db.th->topo;
    NdbmTopoDb* store = static_cast<NdbmTopoDb*>(db.th->priv);
    if (db.stale || !topo || !store) return nullptr;
    if (!filesAsStamped(db, &db.loadedFrom[NDBM_IFINFO], &db.loadedFrom[NDBM_NODEINFO], db.loadedSeen)) return nullptr;
    NodeInfo node = findNodeByID(topo, id);
    // A node with changes still to write, or taken out of the topology, is
    // not what the store holds.
    if (!node || node->node_obj.obj_mflags != 0 || (node->node_obj.obj_flags & TOPO_REMOVED)) return nullptr;
    for (IfInfo i = node->node_ifs; i; i = i->if_next)
        if (i->if_obj.obj_mflags != 0 || (i->if_obj.obj_flags & TOPO_REMOVED)) return nullptr;
    return node;
}

bool TopmServer::storeNodeReply(Database& db, TopoObjectId id, TopmOut& out) {
    TopoHandle th = db.th;
    NdbmTopoDb* store = static_cast<NdbmTopoDb*>(th->priv);
    const int files[2] = {NDBM_IFINFO, NDBM_NODEINFO};
    const bool current = store != nullptr && filesAsStamped(db, &db.repliesFrom[0], &db.repliesFrom[1], db.repliesSeen);
    if (!current) {
        db.nodeReplies.clear();
        db.nodeReplyBytes = 0;
    }
    auto kept = current ? db.nodeReplies.find(id) : db.nodeReplies.end();
    if (kept != db.nodeReplies.end())
        return out.put(kept->second.data(), static_cast<int>(kept->second.size())) >= 0 && out.end() >= 0;
    NodeInfo node = getNodeInfoByID(th, id);
    TopmBufferOut reply;
    bool ok = sendOwned(reply, reinterpret_cast<Obj>(node), th);
    if (ok && node && store) {
        // The files as the read found them, under its locks.
        FileStamp read[2];
        for (int k = 0; k < 2; ++k) read[k] = seenBy(store->files[files[k]]);
        bool same = current;
        for (int k = 0; k < 2 && same; ++k)
            same = read[k].ino == db.repliesFrom[k].ino && read[k].size == db.repliesFrom[k].size &&
                   read[k].sec == db.repliesFrom[k].sec && read[k].nsec == db.repliesFrom[k].nsec;
        if (!same || db.nodeReplies.size() >= kMaxNodeReplies ||
            db.nodeReplyBytes + reply.bytes.size() > kMaxNodeReplyBytes) {
            db.nodeReplies.clear();
            db.nodeReplyBytes = 0;
            for (int k = 0; k < 2; ++k) db.repliesFrom[k] = read[k];
            db.repliesSeen = 0;
        }
        if (reply.bytes.size() <= kMaxNodeReplyBytes) {
            db.nodeReplyBytes += reply.bytes.size();
            db.nodeReplies[id] = reply.bytes;
        }
    }
    return ok && out.put(reply.bytes.data(), static_cast<int>(reply.bytes.size())) >= 0 && out.end() >= 0;
}

bool TopmServer::answer(Client& client, uint64_t connId, topmMessage& request, TopmOut& out) {
    const int type = request.getMessageType();
    if (type == TOPM_NULL) {
        respMessage reply;
        return status(out, reply, 0, 0);
    }
    if (type == TOPM_OPEN_REQUEST) {
        auto& open = static_cast<openRequestMessage&>(request);
        openRespMessage reply;
        if (open.getVersion() != TOPM_PROTOCOL_VERSION) return status(out, reply, TOPO_E_VERSION, 0);
        int stat = TOPO_E_OPEN, err = 0;
        Database* db = this->open(open.getDbName(), &stat, &err);
        if (!db) return status(out, reply, stat, err);
        client.db = db->th->dbname ? db->th->dbname : storeName(open.getDbName());
        // The identifier names this connection of this daemon process.
        client.id[0] = static_cast<uint32_t>(connId);
        client.id[1] = static_cast<uint32_t>(getpid());
        reply.setClientId(client.id[0], client.id[1]);
        reply.setDbName(client.db.c_str());
        return reply.encode(out) >= 0;
    }

    // Every other request comes after an open, with the identifier it gave.
    auto& call = static_cast<callMessage&>(request);
    Database* db = find(client);
    bool known = db && call.getClientId()[0] == client.id[0] && call.getClientId()[1] == client.id[1];
    if (type == TOPM_CLOSE) {
        respMessage reply;
        if (known) client = Client();
        return status(out, reply, 0, 0);
    }
    auto refuseUnknown = [&](respMessage& reply) { return status(out, reply, TOPO_E_OPEN, 0); };
    TopoHandle th = known ? db->th : nullptr;
    if (th) topoSetError(th, TOPO_OK, 0);

    switch (type) {
    case TOPM_GET_NET_MASK: {
        intRespMessage reply;
        if (!th) return refuseUnknown(reply);
        auto& m = static_cast<getNetMaskMessage&>(request);
        TopoInfo topo = loaded(*db);
        ipAddr_t mask = topo ? findNetMask(topo, m.getAddr(), m.getWord()) : 0;
        if (!topo) return status(out, reply, th->errstat ? th->errstat : TOPO_E_OPEN, th->errnum);
        reply.setValue(static_cast<int32_t>(mask));
        return reply.encode(out) >= 0;
    }
    case TOPM_GET_OBJ: {
        objRespMessage reply;
        if (!th) return refuseUnknown(reply);
        auto& m = static_cast<getObjMessage&>(request);
        const char* name = m.getName();
        int kind = m.getKind();
        if (kind == TOPO_TOPINFO) {
            if (TopoInfo ti = getTopologyInfo(th)) return sendOwned(out, reinterpret_cast<Obj>(ti), th);
            // A store that has no summary yet: the one the loaded topology
            // made (its load stores it, unless that write failed).
            TopoInfo topo = loaded(*db);
            topoSetError(th, topo ? TOPO_OK : TOPO_E_UNKNOWN, 0);
            return sendBorrowed(out, reinterpret_cast<Obj>(topo), th);
        }
        if (!name) return status(out, reply, TOPO_E_NULLPTR, 0);
        if (kind == TOPO_NETWORK || kind == TOPO_SEGMENT || kind == TOPO_NODE) {
            TopoInfo topo = loaded(*db);
            Obj rec = nullptr;
            if (topo && kind == TOPO_NETWORK) rec = reinterpret_cast<Obj>(findNetByName(topo, name));
            if (topo && kind == TOPO_SEGMENT) rec = reinterpret_cast<Obj>(findSegByName(topo, name));
            if (topo && kind == TOPO_NODE) rec = reinterpret_cast<Obj>(findNodeByName(topo, name));
            topoSetError(th, rec ? TOPO_OK : TOPO_E_UNKNOWN, 0);
            return sendBorrowed(out, rec, th);
        }
        // Interfaces and any kind: the loaded topology knows every name.
        TopoInfo topo = loaded(*db);
        Obj rec = topo ? findObjectByName(topo, name, kind) : nullptr;
        topoSetError(th, rec ? TOPO_OK : TOPO_E_UNKNOWN, 0);
        return sendBorrowed(out, rec, th);
    }
    case TOPM_GET_OBJECT_BY_ID: {
        objRespMessage reply;
        if (!th) return refuseUnknown(reply);
        auto& m = static_cast<getObjectByIDMessage&>(request);
        if (m.getKind() != TOPO_ANY) return sendOwned(out, getObjByID(th, m.getId(), m.getKind()), th);
        // Any kind: the store asks for one; the loaded topology knows them all.
        TopoInfo topo = loaded(*db);
        Obj rec = topo ? findObjectByID(topo, m.getId(), TOPO_ANY) : nullptr;
        topoSetError(th, rec ? TOPO_OK : TOPO_E_UNKNOWN, 0);
        return sendBorrowed(out, rec, th);
    }
    case TOPM_UPDATE_OBJ: {
        respMessage reply;
        if (!th) return refuseUnknown(reply);
        auto& m = static_cast<updateObjMessage&>(request);
        if (m.getSendStatus() != 0 || !m.getRecord()) return status(out, reply, TOPO_E_XDR, 0);
        Obj rec = m.getRecord();
        if (rec->obj_ttype > TOPO_NODE) return status(out, reply, TOPO_E_BADTYPE, 0);
        int r = updateObject(th, rec);
        db->stale = true;
        if (r < 0) {
            refuse(reply, th, TOPO_E_NOTSUPP);
            return reply.encode(out) >= 0;
        }
        return status(out, reply, 0, 0);
    }
    case TOPM_LIST_ALL_OBJS: {
        objListRespMessage reply;
        if (!th) return refuseUnknown(reply);
        int kind = static_cast<listAllObjsMessage&>(request).getKind();
        Wrapper list = nullptr;
        switch (kind) {
        case TOPO_NETWORK: list = listNetworks(th); break;
        case TOPO_SEGMENT: list = listSegments(th); break;
        case TOPO_NODE: list = listNodes(th); break;
        default: list = listAllObjs(th, kind); break;
        }
        return sendOwnedList(out, list, th);
    }
    case TOPM_LIST_CHANGED:
    case TOPM_LIST_CHANGED_OBJS: {
        objListRespMessage reply;
        if (!th) return refuseUnknown(reply);
        TopoInfo topo = loaded(*db);
        if (!topo) return status(out, reply, th->errstat ? th->errstat : TOPO_E_OPEN, th->errnum);
        BorrowedList list;
        if (type == TOPM_LIST_CHANGED) {
            auto& m = static_cast<listChangedMessage&>(request);
            list.takeFirsts(findModifiedSince(topo, static_cast<TimeStamp>(m.getWord())));
        } else {
            auto& m = static_cast<listChangedObjsMessage&>(request);
            list.takeFirsts(findChangedSince(topo, static_cast<TimeStamp>(m.getWord1()), m.getWord2()));
        }
        return sendBorrowedList(out, list);
    }
    case TOPM_GET_NET_BY_ADDR:
    case TOPM_GET_NODE_BY_ADDR:
    case TOPM_GET_NODE_BY_LLA: {
        objRespMessage reply;
        if (!th) return refuseUnknown(reply);
        TopoInfo topo = loaded(*db);
        Obj rec = nullptr;
        if (topo && type == TOPM_GET_NET_BY_ADDR)
            rec = reinterpret_cast<Obj>(findNetByAddr(topo, static_cast<getNetByAddrMessage&>(request).getAddr()));
        if (topo && type == TOPM_GET_NODE_BY_ADDR)
            rec = reinterpret_cast<Obj>(
                findNodeByAddr(topo, static_cast<getNodeByAddrMessage&>(request).getAddr(), nullptr));
        if (topo && type == TOPM_GET_NODE_BY_LLA) {
            Octet lla[TOPM_MAX_LLA];
            int len = static_cast<getNodeByLLAMessage&>(request).getLLA(lla);
            rec = reinterpret_cast<Obj>(findNodeByLLA(topo, len, lla, nullptr));
        }
        topoSetError(th, rec ? TOPO_OK : TOPO_E_UNKNOWN, 0);
        return sendBorrowed(out, rec, th);
    }
    case TOPM_GET_NET_BY_ID:
    case TOPM_GET_SEG_BY_ID: {
        objRespMessage reply;
        if (!th) return refuseUnknown(reply);
        TopoObjectId id = static_cast<getObjByIDMessage&>(request).getId();
        Obj rec = type == TOPM_GET_NET_BY_ID ? reinterpret_cast<Obj>(getNetworkByID(th, id))
                                             : reinterpret_cast<Obj>(getSegmentByID(th, id));
        return sendOwned(out, rec, th);
    }
    case TOPM_GET_NODE_BY_ID: {
        objRespMessage reply;
        if (!th) return refuseUnknown(reply);
        auto& m = static_cast<getNodeByIDMessage&>(request);
        if (m.getByInterface() == 0) {
            // The loaded topology holds what the store holds until a write:
            // its node answers without a read, a decode and the files' locks.
            if (NodeInfo node = currentLoadedNode(*db, m.getId()))
                return sendBorrowed(out, reinterpret_cast<Obj>(node), th);
            return storeNodeReply(*db, m.getId(), out);
        }
        TopoInfo topo = loaded(*db);
        Obj rec = topo ? reinterpret_cast<Obj>(findNodeByIfID(topo, m.getId(), nullptr)) : nullptr;
        topoSetError(th, rec ? TOPO_OK : TOPO_E_UNKNOWN, 0);
        return sendBorrowed(out, rec, th);
    }
    case TOPM_GET_NEXT_SEG_ID: {
        intRespMessage reply;
        if (!th) return refuseUnknown(reply);
        Network net = getNetworkByID(th, static_cast<getNextSegIDMessage&>(request).getNetId());
        if (!net) {
            refuse(reply, th);
            return reply.encode(out) >= 0;
        }
        int next = getNextSegID(th, net);
        freeNetwork(net);
        db->stale = true;
        if (next == 0) {
            refuse(reply, th, TOPO_E_UNKNOWN);
            return reply.encode(out) >= 0;
        }
        reply.setValue(next);
        return reply.encode(out) >= 0;
    }
    case TOPM_LIST_NODES_IN_NET:
    case TOPM_LIST_NODES_IN_SEG:
    case TOPM_LIST_SEGS_IN_NET: {
        objListRespMessage reply;
        if (!th) return refuseUnknown(reply);
        TopoInfo topo = loaded(*db);
        if (!topo) return status(out, reply, th->errstat ? th->errstat : TOPO_E_OPEN, th->errnum);
        TopoObjectId id = static_cast<getListByIDMessage&>(request).getId();
        BorrowedList list;
        if (type == TOPM_LIST_NODES_IN_NET) {
            if (!findNetByID(topo, id)) return status(out, reply, TOPO_E_UNKNOWN, 0);
            list.takeFirsts(findNodesInNet(topo, id));
        } else if (type == TOPM_LIST_NODES_IN_SEG) {
            if (!findSegByID(topo, id)) return status(out, reply, TOPO_E_UNKNOWN, 0);
            list.takeFirsts(findNodesInSeg(topo, id));
        } else {
            Network net = findNetByID(topo, id);
            if (!net) return status(out, reply, TOPO_E_UNKNOWN, 0);
            if (net->net_segs) objListForEach(net->net_segs, addToBorrowed, &list);
        }
        return sendBorrowedList(out, list);
    }
    default: {
        respMessage reply;
        return status(out, reply, TOPO_E_NOTSUPP, 0);
    }
    }
}
