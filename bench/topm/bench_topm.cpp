// 10,000 nodes with three interfaces each (30,000 interfaces on 1,000
// segments of 100 networks) stored through the object API into the private
// ndbm store in one batch, then loadTopology (the first load places every
// segment member and writes the nodes back), a reload, and lookups: by host
// name (findObject), by neighbour (findNodesInSeg of each node's segment) and
// by address (findNodeByAddr of each node's address).
//
// The anchor is raw SQLite doing the same work in the same run: the same rows
// inserted in one transaction; the first load reads every row into records
// of its own, links them (interfaces to nodes, segments to networks), indexes
// them by id, name and address and writes every interface's position back in
// one transaction; the reload does the same without the writes; lookups go
// through indexes (name, segment join, address), prepared once and inside
// one read transaction, as a reader of the store runs them, and every answer
// is checked on both sides. Beside SQLite's store and reload also stand the
// floors of ours in the store's format (which stays as it is): plain gdbm
// storing the records the store holds into new files in one batch, in the
// order of their ids, synced once; and reading every record of the store's
// files, decoding none. Each round builds a fresh store and a fresh SQLite
// file and measures both, in turns; the figures are the rounds' medians with
// their spread. The peak RSS closes the report.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own store.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "topo_graph.h"
#include "topo_ndbm.h"

#include <arpa/inet.h>
#include <gdbm.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kNets = 100, kSegsPerNet = 10, kNodes = 10000, kIfsPerNode = 3;
const int kSegs = kNets * kSegsPerNet;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TopoObjectId netId(int n) { return 1000 + n; }
TopoObjectId segId(int s) { return 2000 + s; }
TopoObjectId nodeId(int k) { return 100000 + 4 * k; }
TopoObjectId ifId(int k, int j) { return nodeId(k) + 1 + j; }
// Interface j of node k sits on segment (3k + j) mod 1000, in that segment's network.
int segOf(int k, int j) { return (kIfsPerNode * k + j) % kSegs; }
int netOfSeg(int s) { return s / kSegsPerNet; }
std::string hostName(int k) { return "host" + std::to_string(k) + ".bench.example"; }
// 10.<net>.<seg-in-net>.<host>, distinct for every interface.
uint32_t ifAddr(int k, int j) {
    int s = segOf(k, j);
    int slot = (kIfsPerNode * k + j) / kSegs;  // 0..29 within the segment
    return htonl((10u << 24) | (static_cast<uint32_t>(netOfSeg(s)) << 16) |
                 (static_cast<uint32_t>(s % kSegsPerNet) << 8) | static_cast<uint32_t>(slot + 1));
}

struct Rates {
    double store, load, reload, walk, storeFloor, byName, bySeg, byAddr;
};

bool fail(const char* what) {
    fprintf(stderr, "bench_topm: %s: %s\n", what, topoErrorText(nullptr));
    return false;
}

const char* const kStoreFiles[] = {"ifinfo", "nodeinfo", "seginfo", "netinfo", "topoinfo"};
using Records = std::vector<std::pair<std::string, std::string>>;

// Plain gdbm reading every record (key and value) of one gdbm file; the
// records read (each kept in `keep` when given), or -1 when the file cannot
// be read.
long walkFile(const std::string& pag, Records* keep) {
    GDBM_FILE db = gdbm_open(pag.c_str(), 0, GDBM_READER | GDBM_NOLOCK, 0, nullptr);
    if (db == nullptr)
        return -1;
    long records = 0;
    for (datum k = gdbm_firstkey(db); k.dptr != nullptr;) {
        datum v = gdbm_fetch(db, k);
        if (v.dptr != nullptr && v.dsize > 0) {
            records++;
            if (keep != nullptr)
                keep->emplace_back(std::string(k.dptr, size_t(k.dsize)), std::string(v.dptr, size_t(v.dsize)));
        }
        free(v.dptr);
        datum next = gdbm_nextkey(db, k);
        free(k.dptr);
        k = next;
    }
    gdbm_close(db);
    return records;
}

std::string storeFile(const char* name, const char* file) {
    const char* dir = topoDbPath(name);
    return dir != nullptr ? std::string(dir) + "/" + file + ".pag" : "";
}

// The floor of a reload in the store's format: plain gdbm reading every
// record of the store's files, decoding, linking and indexing none; the
// records read, or -1.
long walkStore(const char* name) {
    long records = 0;
    for (const char* file : kStoreFiles) {
        long n = walkFile(storeFile(name, file), nullptr);
        if (n < 0)
            return -1;
        records += n;
    }
    return records;
}

// The floor of the store's writes: seconds for plain gdbm to store the
// records the store holds (read from its files first, untimed) into new
// files of its own in one batch, in the order of their ids as the store
// wrote them, synced to the disk once at the end as the store's batch is;
// -1 when a file cannot be read or written, or holds another count of
// records than `rows`.
double storeFloor(const char* name, long rows) {
    std::vector<Records> files(std::size(kStoreFiles));
    long records = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        long n = walkFile(storeFile(name, kStoreFiles[f]), &files[f]);
        if (n < 0)
            return -1;
        records += n;
    }
    if (records != rows)
        return -1;
    // In the order the store wrote them, by object id, not in the walk's
    // order of the hash buckets (which writes each bucket's records in turn).
    auto idOf = [](const std::string& key) {
        TopoObjectId id = 0;
        memcpy(&id, key.data(), std::min(key.size(), sizeof id));
        return id;
    };
    for (Records& file : files)
        std::sort(file.begin(), file.end(),
                  [&](const auto& a, const auto& b) { return idOf(a.first) < idOf(b.first); });
    const std::string dir = "/tmp/bench_topm.floor";
    mkdir(dir.c_str(), 0700);
    Clock::time_point t0 = Clock::now();
    for (size_t f = 0; f < files.size(); ++f) {
        GDBM_FILE db = gdbm_open((dir + "/" + kStoreFiles[f] + ".pag").c_str(), 0, GDBM_NEWDB | GDBM_NOLOCK, 0600,
                                 nullptr);
        if (db == nullptr)
            return -1;
        for (const auto& [k, v] : files[f]) {
            datum key{const_cast<char*>(k.data()), static_cast<int>(k.size())};
            datum value{const_cast<char*>(v.data()), static_cast<int>(v.size())};
            if (gdbm_store(db, key, value, GDBM_REPLACE) != 0) {
                gdbm_close(db);
                return -1;
            }
        }
        if (gdbm_sync(db) != 0) {
            gdbm_close(db);
            return -1;
        }
        gdbm_close(db);
    }
    return seconds(t0);
}

bool runEngine(Rates& r, int round) {
    const std::string name = "bench" + std::to_string(round);
    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, name.c_str(), nullptr);
    if (th == nullptr)
        return fail("open");
    Clock::time_point t0 = Clock::now();
    // One batch, as the SQLite anchor's one transaction.
    ndbmBeginBatch(th);
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    if (updateTopoInfo(th, ti) < 0)
        return fail("summary record");
    freeTopoInfo(ti);
    for (int n = 0; n < kNets; n++) {
        Network w = newNetworkByNumber(htonl((10u << 24) | (static_cast<uint32_t>(n) << 16)), htonl(0xFFFF0000u),
                                       nullptr);
        w->net_obj.obj_id = netId(n);
        if (updateNetwork(th, w) < 0)
            return fail("network");
        freeNetwork(w);
    }
    for (int s = 0; s < kSegs; s++) {
        Segment g = newSegment(("seg" + std::to_string(s)).c_str(), TOPO_BUS_SEG);
        g->seg_obj.obj_id = segId(s);
        g->seg_netid = netId(netOfSeg(s));
        g->seg_segid = static_cast<segid_t>(s % kSegsPerNet + 1);
        if (updateSegment(th, g) < 0)
            return fail("segment");
        freeSegment(g);
    }
    for (int k = 0; k < kNodes; k++) {
        NodeInfo node = newNode(hostName(k).c_str(), 2, 0, 1);
        node->node_obj.obj_id = nodeId(k);
        for (int j = 0; j < kIfsPerNode; j++) {
            Octet lla[6] = {0x08, 0x00, static_cast<Octet>(k >> 8), static_cast<Octet>(k), static_cast<Octet>(j), 1};
            IfInfo i = newInterface("en", 6, 2, ifAddr(k, j), htonl(0xFFFF0000u), 6, lla, 0);
            i->if_obj.obj_id = ifId(k, j);
            i->if_segid = segId(segOf(k, j));
            i->if_netid = netId(netOfSeg(segOf(k, j)));
            attachInterface(node, i);
        }
        if (updateNodeInfo(th, node) < 0)
            return fail("node");
        freeNode(node);
    }
    ndbmEndBatch(th);
    double storeTime = seconds(t0);
    const double rows = kNets + kSegs + kNodes + kNodes * kIfsPerNode;
    r.store = rows / storeTime;

    th->lflags |= HASH_LLA | PROPAGATE_STATUS;
    t0 = Clock::now();
    TopoInfo topo = loadTopology(th, 0);
    double loadTime = seconds(t0);
    if (topo == nullptr || topo->topo_nodecnt != kNodes || topo->topo_ifcnt != kNodes * kIfsPerNode)
        return fail("load");
    r.load = rows / loadTime;
    // The first load places every segment member and writes the nodes with
    // their positions; a second load finds them placed.
    unloadTopology(topo);
    t0 = Clock::now();
    topo = loadTopology(th, 0);
    if (topo == nullptr || topo->topo_nodecnt != kNodes)
        return fail("reload");
    r.reload = rows / seconds(t0);

    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        Obj o = findObject(topo, hostName(k).c_str(), TOPO_NODE);
        if (o == nullptr || o->obj_id != nodeId(k))
            return fail("findObject");
    }
    r.byName = kNodes / seconds(t0);

    t0 = Clock::now();
    long pairs = 0;
    for (int k = 0; k < kNodes; k++) {
        Wrapper l = findNodesInSeg(topo, segId(segOf(k, 0)));
        pairs += wrapperListLength(l);
        wrapperListFree(l);
    }
    r.bySeg = kNodes / seconds(t0);
    if (pairs != static_cast<long>(kNodes) * 30) {
        fprintf(stderr, "bench_topm: %ld segment pairs\n", pairs);
        return false;
    }

    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        NodeInfo n = findNodeByAddr(topo, ifAddr(k, 1), nullptr);
        if (n == nullptr || n->node_obj.obj_id != nodeId(k))
            return fail("findNodeByAddr");
    }
    r.byAddr = kNodes / seconds(t0);

    // The floors last, so that their memory leaves the lookups' as it was.
    t0 = Clock::now();
    // Every row and the summary record.
    if (walkStore(name.c_str()) != static_cast<long>(rows) + 1)
        return fail("plain gdbm's walk of the store");
    r.walk = rows / seconds(t0);
    const double floorTime = storeFloor(name.c_str(), static_cast<long>(rows) + 1);
    if (floorTime <= 0)
        return fail("plain gdbm's store of the records");
    r.storeFloor = rows / floorTime;
    unloadTopology(topo);
    closeTopologyHandle(th);
    return true;
}

bool exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "bench_topm: sqlite: %s\n", err);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// The anchor's loaded topology: every row as a record, linked and indexed as
// the engine's is.
struct SIf;
struct SNet {
    sqlite3_int64 id;
    uint32_t addr, mask;
    std::string name;
};
struct SSeg {
    sqlite3_int64 id, netid;
    int segid;
    std::string name;
    SNet* net;
    std::vector<SIf*> members;
};
struct SNode {
    sqlite3_int64 id;
    std::string name;
    int status;
    std::vector<SIf*> ifs;
};
struct SIf {
    sqlite3_int64 id, nodeid, segid, netid;
    uint32_t addr;
    std::string lla;
    SNode* node;
    SSeg* seg;
    sqlite3_int64 pos, nbnode, nbif;
};

std::string text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// Every row read into records, linked, indexed by id, name and address; with
// `place`, the members of each segment get their positions and neighbours
// and every interface and node row is written back in one transaction.
bool loadRows(sqlite3* db, bool place) {
    std::unordered_map<sqlite3_int64, SNet> nets;
    std::unordered_map<sqlite3_int64, SSeg> segs;
    std::unordered_map<sqlite3_int64, SNode> nodes;
    std::unordered_map<sqlite3_int64, SIf> ifs;
    std::unordered_map<std::string, SNode*> byName;
    std::unordered_map<uint32_t, SIf*> byAddr;
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, "SELECT id, addr, mask, name FROM nets", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        SNet n{sqlite3_column_int64(st, 0), static_cast<uint32_t>(sqlite3_column_int64(st, 1)),
               static_cast<uint32_t>(sqlite3_column_int64(st, 2)), text(st, 3)};
        nets.emplace(n.id, n);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT id, netid, segid, name FROM segs", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        SSeg g{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int(st, 2), text(st, 3),
               nullptr, {}};
        auto net = nets.find(g.netid);
        g.net = net != nets.end() ? &net->second : nullptr;
        segs.emplace(g.id, g);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT id, name, status FROM nodes", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        SNode n{sqlite3_column_int64(st, 0), text(st, 1), sqlite3_column_int(st, 2), {}};
        SNode& in = nodes.emplace(n.id, n).first->second;
        byName.emplace(in.name, &in);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT id, nodeid, segid, netid, addr, lla, pos, nbnode, nbif FROM ifs", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        SIf i{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
              sqlite3_column_int64(st, 3), static_cast<uint32_t>(sqlite3_column_int64(st, 4)),
              std::string(static_cast<const char*>(sqlite3_column_blob(st, 5)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 5))),
              nullptr, nullptr, sqlite3_column_int64(st, 6), sqlite3_column_int64(st, 7),
              sqlite3_column_int64(st, 8)};
        SIf& in = ifs.emplace(i.id, i).first->second;
        auto node = nodes.find(in.nodeid);
        auto seg = segs.find(in.segid);
        in.node = node != nodes.end() ? &node->second : nullptr;
        in.seg = seg != segs.end() ? &seg->second : nullptr;
        if (in.node) in.node->ifs.push_back(&in);
        if (in.seg) in.seg->members.push_back(&in);
        byAddr.emplace(in.addr, &in);
    }
    sqlite3_finalize(st);
    if (nodes.size() != kNodes || ifs.size() != kNodes * kIfsPerNode || byName.size() != kNodes)
        return false;
    if (!place)
        return true;
    exec(db, "BEGIN");
    sqlite3_stmt *upIf, *upNode;
    sqlite3_prepare_v2(db, "UPDATE ifs SET pos = ?, nbnode = ?, nbif = ? WHERE id = ?", -1, &upIf, nullptr);
    sqlite3_prepare_v2(db, "UPDATE nodes SET status = ? WHERE id = ?", -1, &upNode, nullptr);
    for (auto& g : segs) {
        SIf* prev = nullptr;
        for (SIf* m : g.second.members) {
            m->pos = prev ? prev->pos + 128 : 0;
            m->nbnode = prev ? prev->nodeid : 0;
            m->nbif = prev ? prev->id : 0;
            sqlite3_bind_int64(upIf, 1, m->pos);
            sqlite3_bind_int64(upIf, 2, m->nbnode);
            sqlite3_bind_int64(upIf, 3, m->nbif);
            sqlite3_bind_int64(upIf, 4, m->id);
            sqlite3_step(upIf);
            sqlite3_reset(upIf);
            prev = m;
        }
    }
    for (auto& n : nodes) {
        sqlite3_bind_int(upNode, 1, n.second.status);
        sqlite3_bind_int64(upNode, 2, n.second.id);
        sqlite3_step(upNode);
        sqlite3_reset(upNode);
    }
    sqlite3_finalize(upIf);
    sqlite3_finalize(upNode);
    return exec(db, "COMMIT");
}

bool runSqlite(Rates& r) {
    unlink("/tmp/bench_topm.sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open("/tmp/bench_topm.sqlite", &db) != SQLITE_OK)
        return false;
    if (!exec(db, "CREATE TABLE nets(id INTEGER PRIMARY KEY, addr INTEGER, mask INTEGER, name TEXT);"
                  "CREATE TABLE segs(id INTEGER PRIMARY KEY, netid INTEGER, segid INTEGER, name TEXT);"
                  "CREATE TABLE nodes(id INTEGER PRIMARY KEY, name TEXT, status INTEGER);"
                  "CREATE TABLE ifs(id INTEGER PRIMARY KEY, nodeid INTEGER, segid INTEGER, netid INTEGER,"
                  " addr INTEGER, lla BLOB, pos INTEGER, nbnode INTEGER, nbif INTEGER);"
                  "CREATE INDEX nodes_name ON nodes(name); CREATE INDEX ifs_seg ON ifs(segid);"
                  "CREATE INDEX ifs_addr ON ifs(addr);"))
        return false;
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    sqlite3_stmt *net, *seg, *node, *ifs;
    sqlite3_prepare_v2(db, "INSERT INTO nets VALUES(?,?,?,?)", -1, &net, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO segs VALUES(?,?,?,?)", -1, &seg, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO nodes VALUES(?,?,2)", -1, &node, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO ifs VALUES(?,?,?,?,?,?,NULL,NULL,NULL)", -1, &ifs, nullptr);
    for (int n = 0; n < kNets; n++) {
        sqlite3_bind_int64(net, 1, netId(n));
        sqlite3_bind_int64(net, 2, (10u << 24) | (static_cast<uint32_t>(n) << 16));
        sqlite3_bind_int64(net, 3, 0xFFFF0000u);
        sqlite3_bind_text(net, 4, ("10." + std::to_string(n)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(net);
        sqlite3_reset(net);
    }
    for (int s = 0; s < kSegs; s++) {
        sqlite3_bind_int64(seg, 1, segId(s));
        sqlite3_bind_int64(seg, 2, netId(netOfSeg(s)));
        sqlite3_bind_int(seg, 3, s % kSegsPerNet + 1);
        sqlite3_bind_text(seg, 4, ("seg" + std::to_string(s)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(seg);
        sqlite3_reset(seg);
    }
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(node, 1, nodeId(k));
        sqlite3_bind_text(node, 2, hostName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(node);
        sqlite3_reset(node);
        for (int j = 0; j < kIfsPerNode; j++) {
            unsigned char lla[6] = {0x08, 0x00, static_cast<unsigned char>(k >> 8), static_cast<unsigned char>(k),
                                    static_cast<unsigned char>(j), 1};
            sqlite3_bind_int64(ifs, 1, ifId(k, j));
            sqlite3_bind_int64(ifs, 2, nodeId(k));
            sqlite3_bind_int64(ifs, 3, segId(segOf(k, j)));
            sqlite3_bind_int64(ifs, 4, netId(netOfSeg(segOf(k, j))));
            sqlite3_bind_int64(ifs, 5, ifAddr(k, j));
            sqlite3_bind_blob(ifs, 6, lla, 6, SQLITE_TRANSIENT);
            sqlite3_step(ifs);
            sqlite3_reset(ifs);
        }
    }
    exec(db, "COMMIT");
    const double rows = kNets + kSegs + kNodes + kNodes * kIfsPerNode;
    r.store = rows / seconds(t0);
    sqlite3_finalize(net);
    sqlite3_finalize(seg);
    sqlite3_finalize(node);
    sqlite3_finalize(ifs);

    t0 = Clock::now();
    if (!loadRows(db, true))
        return false;
    r.load = rows / seconds(t0);
    t0 = Clock::now();
    if (!loadRows(db, false))
        return false;
    r.reload = rows / seconds(t0);
    // The floors of ours are set beside the same store and reload.
    r.storeFloor = r.store;
    r.walk = r.reload;

    // The look-ups run as a reader of the store would run them: prepared
    // once and stepped inside one read transaction, not each in its own.
    sqlite3_stmt* byName;
    sqlite3_prepare_v2(db, "SELECT id FROM nodes WHERE name = ?", -1, &byName, nullptr);
    if (!exec(db, "BEGIN"))
        return false;
    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_text(byName, 1, hostName(k).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(byName) != SQLITE_ROW || sqlite3_column_int64(byName, 0) != nodeId(k))
            return false;
        sqlite3_reset(byName);
    }
    r.byName = kNodes / seconds(t0);
    sqlite3_finalize(byName);

    sqlite3_stmt* bySeg;
    sqlite3_prepare_v2(db, "SELECT nodes.id, ifs.id FROM ifs JOIN nodes ON nodes.id = ifs.nodeid WHERE ifs.segid = ?",
                       -1, &bySeg, nullptr);
    t0 = Clock::now();
    long pairs = 0;
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(bySeg, 1, segId(segOf(k, 0)));
        while (sqlite3_step(bySeg) == SQLITE_ROW)
            pairs++;
        sqlite3_reset(bySeg);
    }
    r.bySeg = kNodes / seconds(t0);
    sqlite3_finalize(bySeg);
    if (pairs != static_cast<long>(kNodes) * 30)
        return false;

    sqlite3_stmt* byAddr;
    sqlite3_prepare_v2(db, "SELECT nodes.id FROM ifs JOIN nodes ON nodes.id = ifs.nodeid WHERE ifs.addr = ?", -1,
                       &byAddr, nullptr);
    t0 = Clock::now();
    for (int k = 0; k < kNodes; k++) {
        sqlite3_bind_int64(byAddr, 1, ifAddr(k, 1));
        if (sqlite3_step(byAddr) != SQLITE_ROW || sqlite3_column_int64(byAddr, 0) != nodeId(k))
            return false;
        sqlite3_reset(byAddr);
    }
    r.byAddr = kNodes / seconds(t0);
    sqlite3_finalize(byAddr);
    if (!exec(db, "COMMIT"))
        return false;
    sqlite3_close(db);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED"))
        return reexecIsolated(argc, argv);
    const int kRounds = argc > 1 ? atoi(argv[1]) : 5;
    struct Phase {
        const char* name;
        double Rates::*rate;
        qzbench::Figure anchor, ours;
        double atLeast;   // the goal of the ratio; 0: none stated
    } phases[] = {{"store (rows/s; one batch / one transaction)", &Rates::store, {}, {}, 0.8},
                  {"store's floor: plain gdbm storing the store's records (rows/s; one batch)", &Rates::storeFloor, {},
                   {}, 0},
                  {"first load (rows/s; with the writes back)", &Rates::load, {}, {}, 0.8},
                  {"reload (rows/s)", &Rates::reload, {}, {}, 0.8},
                  {"reload's floor: plain gdbm reading the store's files (rows/s)", &Rates::walk, {}, {}, 0},
                  {"findObject by host name (lookups/s)", &Rates::byName, {}, {}, 0},
                  {"findNodesInSeg (lookups/s; SQLite: join)", &Rates::bySeg, {}, {}, 0},
                  {"findNodeByAddr (lookups/s)", &Rates::byAddr, {}, {}, 0}};
    bool failed = false;
    int round = 0;
    qzbench::inTurns(kRounds, {[&] {
                                   Rates sql{};
                                   if (failed || !runSqlite(sql)) {
                                       if (!failed) fprintf(stderr, "bench_topm: the SQLite anchor failed\n");
                                       failed = true;
                                       return;
                                   }
                                   for (Phase& p : phases) p.anchor.add(sql.*p.rate);
                               },
                               [&] {
                                   Rates ours{};
                                   if (failed || !runEngine(ours, round++)) {
                                       failed = true;
                                       return;
                                   }
                                   for (Phase& p : phases) p.ours.add(ours.*p.rate);
                               }});
    if (failed)
        return 1;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("10,000 nodes x 3 interfaces, 1,000 segments, 100 networks (41,100 rows), %d rounds:\n", kRounds);
    printf("%-46s %14s %14s %8s\n", "phase", "anchor SQLite", "ours", "ratio");
    for (const Phase& p : phases) {
        const qzbench::Figure ratio = p.ours.over(p.anchor);
        printf("%-46s %14.0f %14.0f %8.3f  (median of %zu, spread %.0f%%)\n", p.name, p.anchor.median(),
               p.ours.median(), ratio.median(), ratio.rounds(), ratio.spread() * 100);
        qzbench::warnIfUntrusted(p.name, ratio);
        const std::string what = std::string("private store / SQLite, ") + p.name;
        if (p.atLeast > 0) qzbench::goalLine({what.c_str(), "/s", "%.0f", false, p.atLeast}, p.anchor, p.ours, ratio);
        else qzbench::figureLine(what.c_str(), "/s", "%.0f", p.anchor, p.ours, ratio);
    }
    printf("peak RSS %ld KiB\n", ru.ru_maxrss);
    return 0;
}
