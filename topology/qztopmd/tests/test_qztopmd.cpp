// qztopmd for real: its socket, bad input from a peer, several clients
// updating at once, and a second station reaching it over TCP.
#include "clnt_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "gone_peer.h"
#include "station.h"
#ifdef QZTOPMD_EVENTS
#include "qzwevent.h"
#include "topm_event.h"
#include "GTMNotify.h"
#include "TableRow.h"
#include "zrotentry.h"
#include "require.h"
#endif

using namespace clnttest;

namespace {

constexpr uint16_t kPort = 18888;

#ifdef QZTOPMD_EVENTS
// trapd on this station and a receiver of its topology events.
struct EventWatch {
    // tcpPort 0: no TCP service for client stations.
    explicit EventWatch(const std::string& bind = "127.0.0.1", uint16_t tcpPort = 0) {
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
        trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(qztest::freeLoopbackPort()), "-b",
                                      bind, "-t", std::to_string(tcpPort)});
        ok = trapd > 0 && qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000);
        EventInfo p = &rx;
        ok = ok && topmEventOpen("default", nullptr, &p, 27) > 0;
    }
    ~EventWatch() {
        topmEventClose(&rx);
        if (trapd > 0) qztest::stopProgram(trapd);
    }
    // Handles events until `done` or no event came for timeoutMs.
    void drain(topoEventSwitch& sw, const std::function<bool()>& done, int timeoutMs = 5000) {
        topoHandle_struct rxTh{};
        rxTh.dbname = const_cast<char*>("default");
        while (!done()) {
            pollfd p{rx.sd, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1) return;
            if (topmHandleEvent(&rxTh, &rx, &sw) == -3) return;
        }
    }
    pid_t trapd = -1;
    bool ok = false;
    event_infoEMS rx{};
};

std::map<std::string, int> eventCounts;
int countNodeName(eventCallbackInfo* i) { return ++eventCounts["name " + std::to_string(i->nodeid)], 0; }
int countSegStatus(eventCallbackInfo* i) { return ++eventCounts["segstatus " + std::to_string(i->segid)], 0; }
int countOther(eventCallbackInfo*) { return 0; }
int countNewNet(eventCallbackInfo* i) { return ++eventCounts["newnet " + std::to_string(i->netid)], 0; }
int countNewSeg(eventCallbackInfo* i) { return ++eventCounts["newseg " + std::to_string(i->segid)], 0; }
// Events without a callback of their own (system location and contact)
// reach ignoreEvent undecoded: the node id is the data's second word.
int countByIdAndNode(eventCallbackInfo* i) {
    unsigned long node = 0;
    if (i->data && sscanf(i->data, "%*u %lu", &node) == 1)
        ++eventCounts[std::to_string(i->ev_type) + " " + std::to_string(node)];
    return 0;
}
#endif

class Qztopmd : public Daemon {
protected:
    void SetUp() override {
        Daemon::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztopmd " + std::to_string(kPort) + "/tcp\n"));
    }

    // Stores the network 10.1.0.0/16 (101) with its segment (201) through a
    // client handle.
    void storeNetA(TopoHandle th) {
        TopoStoreSwitch* sw = th->swtch;
        Network net = makeNetwork(101, "net-a", "10.1.0.0", "255.255.0.0", th);
        ASSERT_EQ(0, sw->updateNetwork(th, net)) << topoErrorText(th);
        freeNetwork(net);
        Segment seg = makeSegment(201, "net-a.Segment1", 101, th);
        ASSERT_EQ(0, sw->updateSegment(th, seg)) << topoErrorText(th);
        freeSegment(seg);
    }

    // Stores that network and segment and four nodes in them.
    void populate(TopoHandle th) {
        TopoStoreSwitch* sw = th->swtch;
        storeNetA(th);
        if (HasFatalFailure()) return;
        for (TopoObjectId id : {301u, 302u, 303u, 304u}) {
            std::string name = "host-" + std::to_string(id);
            std::string addr = "10.1.0." + std::to_string(id - 300);
            NodeInfo n = makeNode(id, name.c_str(), {{id + 10, addr.c_str(), static_cast<Octet>(id), 101, 201}}, th);
            ASSERT_EQ(0, sw->updateNodeInfo(th, n)) << topoErrorText(th);
            freeNode(n);
        }
    }

    // The stored topology as text, to compare before and after.
    std::string snapshot(TopoHandle th) {
        std::string s;
        for (auto l : {th->swtch->listNetworks(th), th->swtch->listSegments(th), th->swtch->listNodes(th)}) {
            for (Wrapper w = l->next; w != l; w = w->next) {
                Obj o = static_cast<Obj>(w->first);
                s += std::to_string(o->obj_id) + ":" + (o->obj_name ? o->obj_name : "") + ";";
            }
            wrapperListFreeAll(l);
        }
        return s;
    }
};

TEST_F(Qztopmd, SocketIsForGroupQz) {
    start();
    struct stat st;
    ASSERT_TRUE(qztest::eventually([&] { return lstat(topm_sockpath, &st) == 0 && st.st_gid == kQzGid; }, 20000));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(0660u, st.st_mode & 0777);
}

TEST_F(Qztopmd, LocalClientsAreRootOrGroupQz) {
    start();
    ASSERT_TRUE(qztest::eventually(
        [] {
            struct stat st;
            return lstat(topm_sockpath, &st) == 0 && st.st_gid == kQzGid;
        },
        20000));
    auto openAs = [](std::vector<gid_t> groups) {
        return qztest::inChild([groups] {
            const uid_t nobody = 65534;
            if (setgroups(groups.size(), groups.data()) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                return 10;
            return pingTopologyServer(nullptr);
        });
    };
    EXPECT_EQ(1, openAs({kQzGid}));
    EXPECT_EQ(0, openAs({}));
}

TEST_F(Qztopmd, BadInputEndsOnlyItsOwnConnection) {
    start({"QZD_MESSAGE_DEADLINE_MS=1000"});
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << topoErrorText(nullptr) << log();
    populate(th);
    if (HasFatalFailure()) return;
    const std::string before = snapshot(th);

    auto word = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto type = [](int t) {
        uint32_t n = htonl(static_cast<uint32_t>(t));
        return std::string(reinterpret_cast<const char*>(&n), 4);
    };
    // An open on the raw line first, so that the bad requests come from a
    // client the daemon knows.
    openRequestMessage open(nullptr);
    const std::string updateHead = type(TOPM_UPDATE_OBJ) + word(0) + word(0);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"negative text length", type(TOPM_GET_OBJ) + word(0) + word(0) + word(-2) + word(3)},
        {"huge text length", type(TOPM_GET_OBJ) + word(0) + word(0) + word(INT32_MAX) + word(3)},
        {"negative record length", updateHead + word(-7)},
        {"huge record length", updateHead + word(0x7ffffff0)},
        {"unknown type", type(99) + word(0) + word(0)},
        {"undecodable record", updateHead + word(12) + std::string(12, '\xee')},
        {"truncated record", updateHead + word(400) + std::string(40, '\x01')},
    };
    for (const Case& c : cases) {
        RawLine raw;
        ASSERT_TRUE(raw.ok());
        ASSERT_TRUE(raw.sendFramed(wire(open)));
        std::string reply = raw.readFrame();
        ASSERT_GE(reply.size(), 12u) << c.what;
        ASSERT_TRUE(raw.sendFramed(c.bytes)) << c.what;
        // Either an error reply or the end of the connection; never a crash.
        std::string next = raw.readFrame(5000);
        if (!next.empty()) {
            int32_t status = 0;
            memcpy(&status, next.data() + 4, 4);
            EXPECT_NE(0, status) << c.what;
        } else {
            EXPECT_TRUE(raw.closedByPeer(5000)) << c.what;
        }
        ASSERT_TRUE(running()) << c.what << "\n" << log();
        // The other client goes on, and nothing of the bad input was stored.
        EXPECT_EQ(1, pingTopologyServer(th)) << c.what;
        EXPECT_EQ(before, snapshot(th)) << c.what;
    }
    EXPECT_NE(std::string::npos, log().find("is no message")) << log();
    closeTopologyHandle(th);
}

TEST_F(Qztopmd, RequestsBeforeAnOpenOrWithAnotherIdentifierAreRefused) {
    start();
    RawLine raw;
    ASSERT_TRUE(raw.ok());
    getNodeByIDMessage get;
    ASSERT_TRUE(raw.sendFramed(wire(get)));
    std::string reply = raw.readFrame();
    ASSERT_GE(reply.size(), 12u);
    int32_t status = 0;
    memcpy(&status, reply.data() + 4, 4);
    EXPECT_EQ(TOPO_E_OPEN, status);

    openRequestMessage open(nullptr);
    ASSERT_TRUE(raw.sendFramed(wire(open)));
    reply = raw.readFrame();
    ASSERT_GE(reply.size(), 20u);
    uint32_t id[2];
    memcpy(id, reply.data() + 12, 8);
    // Another connection's identifier is not this one's.
    getNodeByIDMessage forged;
    forged.setClientId(id[0] + 1, id[1]);
    ASSERT_TRUE(raw.sendFramed(wire(forged)));
    reply = raw.readFrame();
    memcpy(&status, reply.data() + 4, 4);
    EXPECT_EQ(TOPO_E_OPEN, status);
}

TEST_F(Qztopmd, FourClientsAtOnceEachChangeStoredOnce) {
#ifdef QZTOPMD_EVENTS
    EventWatch watch;
    ASSERT_TRUE(watch.ok);
    eventCounts.clear();
#endif
    start();
    {
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        ASSERT_NE(nullptr, th) << log();
        populate(th);
        closeTopologyHandle(th);
        if (HasFatalFailure()) return;
    }
    constexpr int kRounds = 25;
    // Client 0 renames node 301, client 1 changes the location of node 302
    // while client 2 changes its contact, client 3 renames the network and
    // the segment.
    std::vector<pid_t> kids;
    for (int who = 0; who < 4; ++who) {
        fflush(nullptr);
        pid_t p = fork();
        if (p == 0) {
            TopoHandle th = openTopologyClnt(nullptr, nullptr);
            if (!th) _exit(10);
            TopoStoreSwitch* sw = th->swtch;
            for (int i = 0; i < kRounds; ++i) {
                std::string v = std::to_string(who) + "-" + std::to_string(i);
                int r = 0;
                if (who == 0 || who == 1 || who == 2) {
                    NodeInfo n = makeNode(R(who == 0 ? 301 : 302), "x", {});
                    n->node_obj.obj_mflags = 0;
                    if (who == 0) {
                        setString(&n->node_obj.obj_name, ("host-301-" + v).c_str());
                        n->node_obj.obj_mflags = TOPO_CHG_NAME;
                    } else if (who == 1) {
                        setString(&n->node_syslocation, v.c_str());
                        n->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
                    } else {
                        setString(&n->node_syscontact, v.c_str());
                        n->node_obj.obj_mflags = TOPO_CHG_NODE_SYSCONTACT;
                    }
                    r = sw->updateNodeInfo(th, n);
                    freeNode(n);
                } else {
                    Network net = sw->getNetworkByID(th, R(101));
                    Segment seg = sw->getSegmentByID(th, R(201));
                    if (!net || !seg) _exit(11);
                    setString(&net->net_obj.obj_name, ("net-" + v).c_str());
                    net->net_obj.obj_mflags = TOPO_CHG_NAME;
                    setString(&seg->seg_obj.obj_name, ("seg-" + v).c_str());
                    seg->seg_obj.obj_status = i % 2 == 0 ? TOPO_STATUS_DOWN : TOPO_STATUS_UP;
                    seg->seg_obj.obj_mflags = TOPO_CHG_NAME | TOPO_CHG_STATUS;
                    r = sw->updateNetwork(th, net) | sw->updateSegment(th, seg);
                    freeNetwork(net);
                    freeSegment(seg);
                }
                if (r != 0) _exit(12);
            }
            closeTopologyHandle(th);
            _exit(0);
        }
        kids.push_back(p);
    }
    for (pid_t p : kids) {
        int st = qztest::waitExit(p, 120000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << log();
    }
    // The last change of each client is what the store holds; the other
    // fields of node 302 were not lost to the concurrent writer.
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    const std::string last = std::to_string(kRounds - 1);
    NodeInfo a = th->swtch->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("host-301-0-" + last, std::string(a->node_obj.obj_name));
    freeNode(a);
    NodeInfo b = th->swtch->getNodeInfo(th, R(302));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("1-" + last, std::string(b->node_syslocation ? b->node_syslocation : ""));
    EXPECT_EQ("2-" + last, std::string(b->node_syscontact ? b->node_syscontact : ""));
    EXPECT_EQ("host-302", std::string(b->node_obj.obj_name));
    freeNode(b);
    Network net = th->swtch->getNetworkByID(th, R(101));
    ASSERT_NE(nullptr, net);
    EXPECT_EQ("net-3-" + last, std::string(net->net_obj.obj_name));
    freeNetwork(net);
    Segment seg = th->swtch->getSegmentByName(th, ("seg-3-" + last).c_str());
    EXPECT_NE(nullptr, seg) << topoErrorText(th);
    freeSegment(seg);
    closeTopologyHandle(th);

#ifdef QZTOPMD_EVENTS
    // Each change reported exactly once: every rename of node 301 and every
    // status change of the segment, no more.
    topoEventSwitch sw{};
    sw.nodeNameChangedEvent = countNodeName;
    sw.segUpEvent = countSegStatus;
    sw.segDownEvent = countSegStatus;
    sw.ignoreEvent = countByIdAndNode;
    sw.snmpEvent = countOther;
    const std::string names = "name " + std::to_string(R(301)), status = "segstatus " + std::to_string(R(201));
    const std::string locations = std::to_string(TOPM_EV_SYSLOCATION) + " " + std::to_string(R(302));
    const std::string contacts = std::to_string(TOPM_EV_SYSCONTACT) + " " + std::to_string(R(302));
    watch.drain(sw, [] { return false; }, 2000);
    EXPECT_EQ(kRounds, eventCounts[names]);
    EXPECT_EQ(kRounds, eventCounts[status]);
    EXPECT_EQ(kRounds, eventCounts[locations]);
    EXPECT_EQ(kRounds, eventCounts[contacts]);
    // The last network name and segment status are the ones mirrored.
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ(R(101), QZwDbNameToObjectId(QZwDbFieldNameToFieldId("IP Network Name"), ("net-3-" + last).c_str()));
    const int lastStatus = (kRounds - 1) % 2 == 0 ? TOPO_STATUS_DOWN : TOPO_STATUS_UP;
    EXPECT_EQ(lastStatus, QZwDbGetFieldEnumByValue(R(201), QZwDbFieldNameToFieldId("IP Status")));
#endif
}

// Lookups the private store lacks are answered from a loaded topology that
// is made again after every update. For an interface outside every stored
// network the load makes a network and a segment: they are stored, mirrored
// and reported once, and the loads after later updates find them instead of
// making new objects.
TEST_F(Qztopmd, LoadsAfterUpdatesMakeNoNewObjects) {
#ifdef QZTOPMD_EVENTS
    EventWatch watch;
    ASSERT_TRUE(watch.ok);
    eventCounts.clear();
#endif
    start();
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();
    TopoStoreSwitch* sw = th->swtch;
    storeNetA(th);
    if (HasFatalFailure()) return;
    // 10.2.0.7 lies in no stored network.
    NodeInfo node = makeNode(301, "host-a", {{311, "10.1.0.5", 0x11, 101, 201}, {313, "10.2.0.7", 0x13, 0, 0}}, th);
    ASSERT_EQ(0, sw->updateNodeInfo(th, node)) << topoErrorText(th);
    freeNode(node);

    auto idsOf = [](Wrapper l) {
        std::set<TopoObjectId> s;
        for (Wrapper w = l ? l->next : nullptr; w && w != l; w = w->next) s.insert(static_cast<Obj>(w->first)->obj_id);
        wrapperListFreeAll(l);
        return s;
    };
    auto stored = [&] {
        std::set<TopoObjectId> s;
        for (Wrapper l : {sw->listNetworks(th), sw->listSegments(th), sw->listNodes(th)}) {
            std::set<TopoObjectId> part = idsOf(l);
            s.insert(part.begin(), part.end());
        }
        return s;
    };

    constexpr int kRounds = 4;
    TopoObjectId madeNet = 0, madeSeg = 0;
    std::set<TopoObjectId> firstListed;
    QZwObjectId lastProbe = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string room = "room " + std::to_string(round);
        NodeInfo change = makeNode(R(301), "x", {});
        change->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
        setString(&change->node_syslocation, room.c_str());
        ASSERT_EQ(0, sw->updateNodeInfo(th, change)) << topoErrorText(th);
        freeNode(change);

        // The loaded topology answers with the update, and the interface's
        // network and segment are the store's.
        IfInfo outside = nullptr;
        NodeInfo found = sw->getNodeInfoByAddr(th, ip("10.2.0.7"), &outside);
        ASSERT_NE(nullptr, found) << round << ": " << topoErrorText(th) << log();
        ASSERT_NE(nullptr, outside) << round;
        EXPECT_EQ(room, std::string(found->node_syslocation ? found->node_syslocation : "")) << round;
        if (round == 0) {
            madeNet = outside->if_netid;
            madeSeg = outside->if_segid;
        }
        EXPECT_NE(0u, madeNet);
        EXPECT_EQ(madeNet, outside->if_netid) << round;
        EXPECT_EQ(madeSeg, outside->if_segid) << round;
        freeNode(found);
        Network itsNet = sw->getNetworkByID(th, madeNet);
        EXPECT_NE(nullptr, itsNet) << round << ": the network is not stored";
        if (itsNet) freeNetwork(itsNet);
        Segment itsSeg = sw->getSegmentByID(th, madeSeg);
        EXPECT_NE(nullptr, itsSeg) << round << ": the segment is not stored";
        if (itsSeg) freeSegment(itsSeg);
        NodeInfo inStore = sw->getNodeInfo(th, R(301));
        ASSERT_NE(nullptr, inStore);
        ASSERT_NE(nullptr, inStore->node_ifs);
        ASSERT_NE(nullptr, inStore->node_ifs->if_next);
        EXPECT_EQ(madeNet, inStore->node_ifs->if_next->if_netid) << round;
        EXPECT_EQ(madeSeg, inStore->node_ifs->if_next->if_segid) << round;
        freeNode(inStore);

        // What the loaded topology lists is what the store holds, the same
        // objects every round.
        std::set<TopoObjectId> listed = idsOf(sw->listChanged(th, 1));
        EXPECT_EQ(stored(), listed) << round;
        if (round == 0) firstListed = listed;
        EXPECT_EQ(firstListed, listed) << round;

        // The next object the object database hands out follows the last
        // probe: nothing was made in between.
        QZwObjectId probe = QZwDbCreateObjectBySelectionName(("probe " + std::to_string(round)).c_str());
        ASSERT_NE(0u, probe);
        if (round > 0) {
            EXPECT_EQ(lastProbe + 1, probe) << "objects made in round " << round;
        }
        lastProbe = probe;
    }
    EXPECT_EQ(1, QZwDbGetFieldBooleanValue(madeNet, QZwDbFieldNameToFieldId("isNetwork")));
    EXPECT_EQ(1, QZwDbGetFieldBooleanValue(madeSeg, QZwDbFieldNameToFieldId("isSegment")));
    EXPECT_EQ(static_cast<int>(madeNet), QZwDbGetFieldIntegerValue(madeSeg, QZwDbFieldNameToFieldId("TopM Network ID")));
    closeTopologyHandle(th);

#ifdef QZTOPMD_EVENTS
    // The made network and segment reported once; each update once.
    topoEventSwitch esw{};
    esw.newNetEvent = countNewNet;
    esw.newSegEvent = countNewSeg;
    esw.ignoreEvent = countByIdAndNode;
    esw.snmpEvent = countOther;
    watch.drain(esw, [] { return false; }, 2000);
    EXPECT_EQ(1, eventCounts["newnet " + std::to_string(madeNet)]);
    EXPECT_EQ(1, eventCounts["newseg " + std::to_string(madeSeg)]);
    EXPECT_EQ(kRounds, eventCounts[std::to_string(TOPM_EV_SYSLOCATION) + " " + std::to_string(R(301))]);
#endif
}

// A node with its interfaces as the store's records hold them: two answers
// are the same node when these bytes are.
std::string encodedNode(NodeInfo n) {
    std::string bytes;
    char* data = nullptr;
    int length = 0;
    EXPECT_NE(0, encodeNodeInfo(n, &data, &length));
    bytes.assign(data ? data : "", data ? static_cast<size_t>(length) : 0);
    free(data);
    for (IfInfo i = n->node_ifs; i; i = i->if_next) {
        EXPECT_NE(0, encodeIfInfo(i, &data, &length));
        bytes.append(data ? data : "", data ? static_cast<size_t>(length) : 0);
        free(data);
    }
    return bytes;
}

// Once a lookup loaded the daemon's topology, a get by id answers from it;
// what it answers must stay what the store holds: after a write by another
// process straight to the store's files, and after an update through the
// daemon.
TEST_F(Qztopmd, GetsFromTheLoadedTopologyFollowEveryWriteOfTheStore) {
    start();
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();
    TopoStoreSwitch* sw = th->swtch;
    populate(th);
    if (HasFatalFailure()) return;
    auto location = [](NodeInfo n) { return std::string(n && n->node_syslocation ? n->node_syslocation : ""); };
    // A process of its own writing the store directly, as the engine's
    // programs do beside the daemon.
    // A change of host-301's system location alone.
    auto locationChange = [](const char* room) {
        NodeInfo change = makeNode(R(301), "x", {});
        change->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
        setString(&change->node_syslocation, room);
        return change;
    };
    // A write stamps the node with the writer's modification time: keepTime
    // gives it the time the node holds, for a write that is to change nothing.
    auto writeDirectly = [&](const char* room, const TimeStamp* keepTime = nullptr) {
        TopoHandle local = openTopologyNdbm("default", nullptr);
        ASSERT_NE(nullptr, local) << topoErrorText(nullptr);
        NodeInfo change = locationChange(room);
        if (keepTime) change->node_obj.obj_mtime = *keepTime;
        EXPECT_EQ(0, updateNodeDbFields(local, change)) << topoErrorText(local);
        freeNode(change);
        closeTopologyHandle(local);
    };

    NodeInfo byName = sw->getNodeInfoByName(th, "host-301");  // loads the topology
    ASSERT_NE(nullptr, byName) << topoErrorText(th) << log();
    freeNode(byName);
    NodeInfo fromMemory = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, fromMemory) << topoErrorText(th);
    ASSERT_NE(nullptr, fromMemory->node_ifs);

    // Writing the same location again (none) at the time the node holds
    // changes no field, but the files: the next get reads the store, and
    // must answer byte for byte alike, whatever second it is now.
    const TimeStamp held = fromMemory->node_obj.obj_mtime;
    ASSERT_NO_FATAL_FAILURE(writeDirectly(fromMemory->node_syslocation, &held));
    NodeInfo fromStore = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, fromStore) << topoErrorText(th);
    EXPECT_EQ(encodedNode(fromStore), encodedNode(fromMemory));
    freeNode(fromStore);
    freeNode(fromMemory);

    struct Step {
        const char* what;
        bool throughDaemon;
        const char* room;
    } steps[] = {{"a direct write", false, "room 1"},
                 {"an update through the daemon", true, "room 2"},
                 {"a direct write after a reload", false, "room 3"}};
    for (const Step& step : steps) {
        // Loaded again (the previous write made it stale or left the files
        // changed), then the write, then a get by id.
        NodeInfo reload = sw->getNodeInfoByName(th, "host-301");
        ASSERT_NE(nullptr, reload) << step.what << ": " << topoErrorText(th);
        freeNode(reload);
        NodeInfo before = sw->getNodeInfo(th, R(301));
        ASSERT_NE(nullptr, before) << step.what;
        EXPECT_NE(step.room, location(before)) << step.what;
        freeNode(before);
        if (step.throughDaemon) {
            NodeInfo change = locationChange(step.room);
            ASSERT_EQ(0, sw->updateNodeInfo(th, change)) << topoErrorText(th);
            freeNode(change);
        } else {
            ASSERT_NO_FATAL_FAILURE(writeDirectly(step.room));
        }
        NodeInfo after = sw->getNodeInfo(th, R(301));
        ASSERT_NE(nullptr, after) << step.what << ": " << topoErrorText(th);
        EXPECT_EQ(step.room, location(after)) << step.what;
        freeNode(after);
    }

    // An id the topology does not hold is the store's to refuse, as before.
    NodeInfo missing = sw->getNodeInfo(th, 999999);
    EXPECT_EQ(nullptr, missing);
    EXPECT_NE(0, th->errstat);
    if (missing) freeNode(missing);
    closeTopologyHandle(th);
}

// A get of a node by id that the store answered is answered again from the
// reply the daemon kept, without the files' locks, while the node and
// interface files are unchanged: another process holding both files' locks
// does not hold it up. A write of the files makes the next get read them.
TEST_F(Qztopmd, AGetTheStoreAnsweredIsAnsweredAgainUntilTheFilesChange) {
    start();
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();
    TopoStoreSwitch* sw = th->swtch;
    populate(th);  // the updates leave no loaded topology to answer
    if (HasFatalFailure()) return;
    NodeInfo first = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, first) << topoErrorText(th) << log();

    // Another process takes both files' locks and keeps them until told (or
    // for a minute at most).
    int locked[2], release[2];
    ASSERT_EQ(0, pipe(locked));
    ASSERT_EQ(0, pipe(release));
    pid_t holder = fork();
    if (holder == 0) {
        alarm(60);
        int fds[2];
        const char* names[2] = {"/usr/QZ/databases/default/topo/ifinfo.dir",
                                "/usr/QZ/databases/default/topo/nodeinfo.dir"};
        for (int k = 0; k < 2; ++k) {
            fds[k] = ::open(names[k], O_RDWR | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (fds[k] < 0 || fcntl(fds[k], F_SETLKW, &fl) != 0) _exit(1);
        }
        char c = 'L';
        if (write(locked[1], &c, 1) != 1) _exit(2);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    char c = 0;
    ASSERT_EQ(1, read(locked[0], &c, 1)) << "the other process could not lock the files";
    NodeInfo again = sw->getNodeInfo(th, R(301));
    int status = 0;
    EXPECT_EQ(0, waitpid(holder, &status, WNOHANG)) << "the get waited for the other process's locks";
    ASSERT_EQ(1, write(release[1], "r", 1));
    waitpid(holder, &status, 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
    ASSERT_NE(nullptr, again) << topoErrorText(th);
    EXPECT_EQ(encodedNode(first), encodedNode(again));
    freeNode(again);
    freeNode(first);

    // A process of its own changes the node's location in the store.
    TopoHandle local = openTopologyNdbm("default", nullptr);
    ASSERT_NE(nullptr, local) << topoErrorText(nullptr);
    NodeInfo change = makeNode(R(301), "x", {});
    change->node_obj.obj_mflags = TOPO_CHG_NODE_SYSLOCATION;
    setString(&change->node_syslocation, "room 9");
    EXPECT_EQ(0, updateNodeDbFields(local, change)) << topoErrorText(local);
    freeNode(change);
    closeTopologyHandle(local);
    NodeInfo after = sw->getNodeInfo(th, R(301));
    ASSERT_NE(nullptr, after) << topoErrorText(th);
    EXPECT_STREQ("room 9", after->node_syslocation ? after->node_syslocation : "");
    freeNode(after);
    closeTopologyHandle(th);
}

TEST_F(Qztopmd, SecondStationWorksOverTcp) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
#ifdef QZTOPMD_EVENTS
    // The server's trapd takes the station's receiver over TCP (the station
    // reads the services file as it was when it was made).
    const uint16_t trapPort = qztest::freeLoopbackPort();
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztopmd " + std::to_string(kPort) + "/tcp\nzrtrapd-client " +
                                                         std::to_string(trapPort) + "/tcp\n"));
#endif
    qztest::Station station(7);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    qztest::writeFile("/usr/QZ/conf/qztopmd.clients", "# the client station\n" + station.address() + "\n", 0644);
#ifdef QZTOPMD_EVENTS
    qztest::writeFile("/usr/QZ/conf/trapd.clients", station.address() + "\n", 0644);
    EventWatch watch("0.0.0.0", trapPort);
    ASSERT_TRUE(watch.ok);
    ASSERT_TRUE(qztest::waitForTcpAddress(station.localAddress(), trapPort, 20000));
#endif
    start();
    ASSERT_TRUE(qztest::waitForTcpAddress(station.localAddress(), kPort, 20000)) << log();
    {
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        ASSERT_NE(nullptr, th) << log();
        populate(th);
        closeTopologyHandle(th);
        if (HasFatalFailure()) return;
    }
    // The new node's objects come from the server's object database, which
    // the station's map programs share.
    NodeInfo fromStation = nullptr;
    {
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        ASSERT_NE(nullptr, th);
        fromStation = makeNode(350, "from-station", {{360, "10.1.0.50", 0x50, 101, 201}}, th);
        closeTopologyHandle(th);
    }
    std::string server = station.localAddress();
    const TopoObjectId nodeId = R(350), segId = R(201);
    int st = qztest::inChild([&] {
        if (!station.join()) return 10;
        // A client station: its management server is the test's side; the
        // daemon is found by the default server and the service "qztopmd".
        setenv("ZRSERVER", server.c_str(), 1);
        unsetenv("TOPM_SERVER");
#ifdef QZTOPMD_EVENTS
        // A receiver on the station: to the server's trapd over TCP.
        event_infoEMS rx{};
        EventInfo rxp = &rx;
        if (topmEventOpen("default", nullptr, &rxp, 27) <= 0) return 20;
#endif
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        if (!th) return 11;
        if (th->swtch->updateNodeInfo(th, fromStation) != 0) return 12;
        Segment seg = th->swtch->getSegmentByID(th, R(201));
        if (!seg) return 13;
        // A rename has no event or mirrored field of its own; the status
        // change that goes with it has both.
        setString(&seg->seg_obj.obj_name, "renamed-by-station");
        seg->seg_obj.obj_status = TOPO_STATUS_DOWN;
        seg->seg_obj.obj_mflags = TOPO_CHG_NAME | TOPO_CHG_STATUS;
        if (th->swtch->updateSegment(th, seg) != 0) return 14;
        freeSegment(seg);
        closeTopologyHandle(th);
#ifdef QZTOPMD_EVENTS
        // The node's addition and the segment's new status are reported to
        // the station.
        eventCounts.clear();
        topoEventSwitch sw{};
        sw.newNodeEvent = [](eventCallbackInfo* i) { return ++eventCounts["new " + std::to_string(i->nodeid)], 0; };
        sw.segDownEvent = countSegStatus;
        sw.ignoreEvent = countOther;
        sw.snmpEvent = countOther;
        topoHandle_struct rxTh{};
        rxTh.dbname = const_cast<char*>("default");
        const std::string key = "new " + std::to_string(nodeId), segKey = "segstatus " + std::to_string(segId);
        while (eventCounts[key] == 0 || eventCounts[segKey] == 0) {
            pollfd p{rx.sd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return 21;
            if (topmHandleEvent(&rxTh, &rx, &sw) == -3) return 22;
        }
        topmEventClose(&rx);
#endif
        return 0;
    });
    freeNode(fromStation);
    ASSERT_EQ(0, st) << log();
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th);
    NodeInfo n = th->swtch->getNodeInfoByName(th, "from-station");
    ASSERT_NE(nullptr, n) << topoErrorText(th);
    EXPECT_EQ(nodeId, n->node_obj.obj_id);
    freeNode(n);
    Segment seg = th->swtch->getSegmentByID(th, R(201));
    ASSERT_NE(nullptr, seg);
    EXPECT_STREQ("renamed-by-station", seg->seg_obj.obj_name);
    freeSegment(seg);
    closeTopologyHandle(th);
#ifdef QZTOPMD_EVENTS
    // The server's object database holds what the daemon mirrored, the
    // station's change among it.
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ(R(101), QZwDbNameToObjectId(QZwDbFieldNameToFieldId("IP Network Name"), "net-a"));
    EXPECT_EQ(static_cast<int>(TOPO_STATUS_DOWN), QZwDbGetFieldEnumByValue(segId, QZwDbFieldNameToFieldId("IP Status")));
    EXPECT_EQ(nodeId, QZwDbHostnameToObjectId("from-station"));
#endif
}

TEST_F(Qztopmd, UnlistedStationIsRefused) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(8);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    qztest::writeFile("/usr/QZ/conf/qztopmd.clients", "10.99.8.9\n", 0644);
    start();
    ASSERT_TRUE(qztest::waitForTcpAddress(station.localAddress(), kPort, 20000)) << log();
    std::string server = station.localAddress();
    int st = qztest::inChild([&] {
        if (!station.join()) return 10;
        setenv("ZRSERVER", server.c_str(), 1);
        TopoHandle th = openTopologyClnt(nullptr, nullptr);
        if (th) return 11;
        return pingTopologyServer(nullptr) == 0 ? 0 : 12;
    });
    EXPECT_EQ(0, st) << log();
}

// nobody opens a handle over loopback TCP and closes before qztopmd has
// accepted it: what the kernel keeps of its socket is told as root's, yet the
// connection is refused at accept as any loopback peer's whose user cannot be
// told.
TEST_F(Qztopmd, AnOpenOfAPeerGoneBeforeItsAcceptIsRefused) {
    start();
    // Listening, told without connecting: a probe gone by its accept would
    // be refused too, and its line, within the second, would keep the
    // peer's out of the log.
    ASSERT_TRUE(qztest::eventually([] { return !qztest::listeningAddresses(kPort).empty(); }, 20000)) << log();
    openRequestMessage open(nullptr);
    const std::string request = wire(open);
    const uint32_t length = htonl(static_cast<uint32_t>(request.size()));
    const std::string framed = std::string(reinterpret_cast<const char*>(&length), 4) + request;
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, kPort, framed, {}, "127.0.0.7"));
    // Root's line comes after it: once root's open is answered, the other
    // has been decided.
    RawLine root(kPort);
    ASSERT_TRUE(root.ok());
    ASSERT_TRUE(root.sendFramed(request));
    EXPECT_GE(root.readFrame().size(), 20u) << log();
    const std::regex refused("127\\.0\\.0\\.7 port [0-9]+: a local peer whose user cannot be told; refused");
    EXPECT_TRUE(std::regex_search(log(), refused)) << log();
}

}  // namespace

#ifdef QZTOPMD_EVENTS
namespace {

std::vector<std::string> heard;
int onNet(eventCallbackInfo*) { return heard.push_back("newNetEvent"), 0; }
int onSeg(eventCallbackInfo*) { return heard.push_back("newSegEvent"), 0; }
int onNode(eventCallbackInfo*) { return heard.push_back("newNodeEvent"), 0; }
int onIf(eventCallbackInfo*) { return heard.push_back("newIfEvent"), 0; }
int onOther(eventCallbackInfo* i) { return heard.push_back("other " + std::to_string(i->sti->specific)), 0; }

// A field of an object as the object database holds it ("<unset>" for none).
std::string stringField(QZwObjectId id, const char* name) {
    char* s = QZwDbGetFieldStringValue(id, QZwDbFieldNameToFieldId(name));
    std::string out = s ? s : "<unset>";
    free(s);
    return out;
}
int boolField(QZwObjectId id, const char* name) { return QZwDbGetFieldBooleanValue(id, QZwDbFieldNameToFieldId(name)); }
int intField(QZwObjectId id, const char* name) { return QZwDbGetFieldIntegerValue(id, QZwDbFieldNameToFieldId(name)); }
int enumField(QZwObjectId id, const char* name) { return QZwDbGetFieldEnumByValue(id, QZwDbFieldNameToFieldId(name)); }

TEST_F(Qztopmd, ThroughTheEngineStoredMirroredAndReportedOnce) {
    mkdir("/usr/QZ/conf/C", 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
    pid_t trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(qztest::freeLoopbackPort()),
                                        "-b", "127.0.0.1", "-t", "0"});
    ASSERT_GT(trapd, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    event_infoEMS rx{};
    EventInfo rxp = &rx;
    ASSERT_GT(topmEventOpen("default", nullptr, &rxp, 27), 0);
    start();

    // A client program stores through the engine's object API; the daemon
    // stores, mirrors and reports.
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();
    Network net = allocNetworkByNumber(th, htonl(0x0A010000), htonl(0xFFFF0000), "campusnet");
    ASSERT_NE(nullptr, net);
    net->net_obj.obj_status = TOPO_STATUS_UP;
    net->net_ifcnt = 2;
    net->net_segcnt = 1;
    ASSERT_EQ(0, updateNetwork(th, net)) << topoErrorText(th) << log();
    Segment seg = allocSegment(th, "seg1", TOPO_BUS_SEG);
    ASSERT_NE(nullptr, seg);
    seg->seg_netid = net->net_obj.obj_id;
    seg->seg_ifcnt = 2;
    seg->seg_obj.obj_status = TOPO_STATUS_UP;
    ASSERT_EQ(0, updateSegment(th, seg)) << topoErrorText(th);
    NodeInfo node = allocNode(th, "hostb", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(nullptr, node);
    IfInfo a = allocNodeInterface(th, node, "eth0", 6, 2, htonl(0x0A010203), htonl(0xFFFF0000), 0, nullptr, 0);
    // At the network's own address, which the daemon's mirroring of the
    // network has just given to the network's object.
    IfInfo b = allocNodeInterface(th, node, "eth1", 6, 2, htonl(0x0A010000), htonl(0xFFFF0000), 0, nullptr, 0);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, updateNodeInfo(th, node)) << topoErrorText(th);
    const TopoObjectId netId = net->net_obj.obj_id, segId = seg->seg_obj.obj_id, nodeId = node->node_obj.obj_id;
    const TopoObjectId ifAtNetId = b->if_obj.obj_id;
    EXPECT_EQ(0u, net->net_obj.obj_mflags) << "the engine cleared the masks after the daemon stored it";
    freeNetwork(net);
    freeSegment(seg);
    freeNode(node);

    // Each change reported once, in order.
    topoHandle_struct rxTh{};
    rxTh.dbname = const_cast<char*>("default");
    topoEventSwitch sw{};
    sw.newNetEvent = onNet;
    sw.newSegEvent = onSeg;
    sw.newNodeEvent = onNode;
    sw.newIfEvent = onIf;
    sw.ignoreEvent = onOther;
    sw.snmpEvent = onOther;
    for (int i = 0; i < 5; ++i) {
        pollfd p{rx.sd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 10000)) << "event " << i << "\n" << log();
        ASSERT_EQ(0, topmHandleEvent(&rxTh, &rx, &sw));
    }
    EXPECT_EQ((std::vector<std::string>{"newNetEvent", "newSegEvent", "newNodeEvent", "newIfEvent", "newIfEvent"}),
              heard);
    // Whatever else arrives is no second report of these changes.
    for (pollfd p{rx.sd, POLLIN, 0}; poll(&p, 1, 500) == 1;) {
        int r = topmHandleEvent(&rxTh, &rx, &sw);
        ASSERT_NE(-3, r);
    }
    long topology = std::count_if(heard.begin(), heard.end(), [](const std::string& h) { return h.rfind("new", 0) == 0; });
    EXPECT_EQ(5, topology) << ::testing::PrintToString(heard);

    // The daemon's store holds them.
    NodeInfo stored = th->swtch->getNodeInfoByName(th, "hostb");
    ASSERT_NE(nullptr, stored) << topoErrorText(th);
    EXPECT_EQ(nodeId, stored->node_obj.obj_id);
    EXPECT_EQ(2u, stored->node_ifcnt);
    freeNode(stored);
    Network storedNet = th->swtch->getNetworkByName(th, "campusnet");
    ASSERT_NE(nullptr, storedNet) << topoErrorText(th);
    EXPECT_EQ(netId, storedNet->net_obj.obj_id);
    freeNetwork(storedNet);
    Segment storedSeg = th->swtch->getSegmentByID(th, segId);
    ASSERT_NE(nullptr, storedSeg) << topoErrorText(th);
    EXPECT_STREQ("seg1", storedSeg->seg_obj.obj_name);
    freeSegment(storedSeg);
    closeTopologyHandle(th);

    // The object database holds what the daemon mirrored: the network's and
    // the segment's fields, and the objects of the node and its interfaces.
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ(netId, QZwDbNameToObjectId(QZwDbFieldNameToFieldId("IP Network Name"), "campusnet"));
    EXPECT_EQ(1, boolField(netId, "isNetwork"));
    EXPECT_EQ(1, boolField(netId, "isIP"));
    EXPECT_EQ("255.255.0.0", stringField(netId, "IP Subnet Mask"));
    EXPECT_EQ("10.1.0.0", stringField(netId, "Network Address"));
    EXPECT_EQ(static_cast<int>(TOPO_STATUS_UP), enumField(netId, "IP Status"));
    EXPECT_EQ(2, intField(netId, "TopM Interface Count"));
    EXPECT_EQ(1, intField(netId, "TopM Segment Count"));
    EXPECT_EQ(1, boolField(segId, "isSegment"));
    EXPECT_EQ(1, boolField(segId, "isBusSegment"));
    EXPECT_EQ(0, boolField(segId, "isStarSegment"));
    EXPECT_EQ(static_cast<int>(TOPO_STATUS_UP), enumField(segId, "IP Status"));
    EXPECT_EQ(2, intField(segId, "TopM Interface Count"));
    EXPECT_EQ(static_cast<int>(netId), intField(segId, "TopM Network ID"));
    EXPECT_EQ(nodeId, QZwDbHostnameToObjectId("hostb"));
    // The interface at the network's address took "IP Address" to an object
    // of its own.
    EXPECT_EQ("<unset>", stringField(netId, "IP Address"));
    EXPECT_NE(netId, ifAtNetId);
    EXPECT_EQ(ifAtNetId, QZwDbNameToObjectId(QZwDbFieldNameToFieldId("IP Address"), "10.1.0.0"));
    topmEventClose(&rx);
    qztest::stopProgram(trapd);
}

std::vector<std::string> listField(QZwObjectId id, const char* name) {
    std::vector<std::string> out;
    QZwFieldValue* v = QZwDbGetFieldValue(id, QZwDbFieldNameToFieldId(name));
    if (v != nullptr && v->is_list)
        for (int i = 0; i < v->un.list_val->count; ++i) {
            const QZwListFieldEntry& e = v->un.list_val->list[i];
            out.push_back(v->field_type == qzwStringField ? std::string(e.un.string_val ? e.un.string_val : "")
                                                          : std::to_string(e.un.int_val));
        }
    QZwDbFreeFieldValue(v);
    return out;
}
bool listed(const std::vector<std::string>& l, const std::string& v) { return std::find(l.begin(), l.end(), v) != l.end(); }

// A vertex of the graph topology mirrored by the rows in this process, as
// the daemon that feeds them would.
QZwObjectId vertexRow(int protocol, const std::string& name) {
    OctetString n(name.data(), static_cast<unsigned>(name.size()));
    rowType r{};
    r.vertexEntry.vertexProtocol = protocol;
    r.vertexEntry.vertexName = &n;
    Entry e;
    e.setTableId(vertexTableId);
    e.setNotifId(gtmCreate);
    e.setNameBinding(_VERTEX_NAME_BINDING);
    e.setValidAttributes(0x3);
    e.setRow(r);
    GTMNotifyToRow(&e);
    return e.getApplVarId();
}

// The station's fields with the XX Map application's, and the objects the
// rows made: the daemon's mirroring correlates the nodes it stores with
// them, node by node, to the end of each interface list.
TEST_F(Qztopmd, MirroredNodesCorrelateWithTheRowsObjectsAndLongListsAreKept) {
    auto r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c",
                                 QZ_SOURCE_DIR "/topology/ipmap/conf/xxmap.fields"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(QZ_SOURCE_DIR "/topology/graphapi/conf/oid_to_protocol"));
    TableRow::initStatics();
    QZwObjectId eth = vertexRow(6, "0001020304AA");
    QZwObjectId ipv = vertexRow(56, "10.1.0.9");
    ASSERT_GT(eth, 0u);
    ASSERT_GT(ipv, 0u);
    QZwObjectId box = QZwDbCreateObjectBySelectionName("box of hostm");
    Fields::oSetStringFieldI(box, "hostm", Fields::null_index, "IP Name", Fields::Selection_Name_index);
    Fields::AppendValToList(box, "IP", Fields::Protocol_List_index);
    Fields::oSetBoolFieldI(box, 1, Fields::isBox_index);
    EventWatch w;
    ASSERT_TRUE(w.ok) << "trapd and its event channel";
    start();
    TopoHandle th = openTopologyClnt(nullptr, nullptr);
    ASSERT_NE(nullptr, th) << log();

    NodeInfo node = allocNode(th, "hostm", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(nullptr, node);
    Octet ethLla[6] = {0, 1, 2, 3, 4, 0xAA}, otherLla[6] = {0, 1, 2, 3, 4, 0xBB};
    IfInfo byPhys = allocNodeInterface(th, node, "le0", 6, TOPO_STATUS_UP, 0, 0, 6, ethLla, 0);
    IfInfo byIp = allocNodeInterface(th, node, "le1", 6, TOPO_STATUS_UP, htonl(0x0A010009), htonl(0xFFFF0000), 6,
                                     otherLla, 0);
    IfInfo bare = allocNodeInterface(th, node, "lo", 24, TOPO_STATUS_UP, 0, 0, 0, nullptr, 0);
    Octet tokenLla[6] = {0, 1, 2, 3, 4, 0xCC};
    IfInfo down = allocNodeInterface(th, node, "tr0", 9, TOPO_STATUS_UP, htonl(0x0A01000A), htonl(0xFFFFFF00), 6,
                                     tokenLla, 0);
    ASSERT_TRUE(byPhys && byIp && bare && down);
    down->if_obj.obj_flags |= TOPO_ADMIN_DOWN;
    ASSERT_EQ(0, updateNodeInfo(th, node)) << topoErrorText(th) << log();
    const QZwObjectId nodeObj = node->node_obj.obj_id, p = byPhys->if_obj.obj_id, q = byIp->if_obj.obj_id;
    const QZwObjectId bareObj = bare->if_obj.obj_id, downObj = down->if_obj.obj_id;
    freeNode(node);

    // By physical address: the ethernet vertex folded into the interface.
    EXPECT_EQ(1, boolField(p, "XXMAP Merged By IP")) << log();
    EXPECT_TRUE(listed(listField(p, "XXMAP Merged List"), std::to_string(eth)));
    EXPECT_EQ(1, boolField(eth, "XXMAP isMerged"));
    EXPECT_EQ(p, QZwDbNameToObjectId(QZwDbFieldNameToFieldId("ethernet-csmacd Address"), "0001020304AA"));
    EXPECT_EQ(listField(p, "XXMAP Protocol List").size(), listField(p, "XXMAP SAPs Used List").size());
    // By IP address: the interface's object is the IP vertex's.
    EXPECT_EQ(ipv, q);
    EXPECT_EQ(std::vector<std::string>{"IP"}, listField(q, "XXMAP Protocol List"));
    EXPECT_EQ(std::vector<std::string>{"6"}, listField(q, "XXMAP SAPs Used List"));
    EXPECT_EQ("10.1.0.9", stringField(q, "IP Address"));
    // The node merged into the box of its host name.
    EXPECT_EQ(1, boolField(nodeObj, "XXMAP Merged By IP"));
    EXPECT_TRUE(listed(listField(nodeObj, "XXMAP Merged List"), std::to_string(box)));
    EXPECT_EQ(1, boolField(box, "XXMAP isMerged"));
    EXPECT_EQ(nodeObj, QZwDbHostnameToObjectId("hostm"));
    // Its interface lines: the bare interface is not listed; the unset marks.
    std::vector<std::string> lines = listField(nodeObj, "TopM Interface List");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(3, intField(nodeObj, "TopM Interface Count"));
    EXPECT_NE(std::string::npos, lines[0].find("<None>")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("<Unknown>")) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("10.1.0.9")) << lines[1];
    EXPECT_NE(std::string::npos, lines[2].find("10.1.0.10AD")) << lines[2];
    EXPECT_NE(std::string::npos, lines[2].find("255.255.255.0")) << lines[2];
    EXPECT_EQ("10.1.0.10AD", stringField(downObj, "IP Address"));
    EXPECT_EQ("0x0001020304CC", stringField(downObj, "SNMP ifPhysAddr"));
    EXPECT_EQ(9, enumField(downObj, "SNMP ifType"));
    EXPECT_EQ("<unset>", stringField(bareObj, "IP Address"));

    // 2001 listed interfaces: the node is kept, with the first 2000 listed.
    NodeInfo big = allocNode(th, "hostbig", TOPO_STATUS_UP, 0, 0);
    ASSERT_NE(nullptr, big);
    for (int i = 0; i <= 2000; ++i) {
        Octet lla[6] = {0, 9, static_cast<Octet>(i >> 8), static_cast<Octet>(i), 0, 0};
        ASSERT_NE(nullptr, allocNodeInterface(th, big, "x", 6, TOPO_STATUS_UP, 0, 0, 6, lla, 0));
    }
    ASSERT_EQ(0, updateNodeInfo(th, big)) << topoErrorText(th) << log();
    const QZwObjectId bigObj = big->node_obj.obj_id;
    freeNode(big);
    EXPECT_EQ(2000, intField(bigObj, "TopM Interface Count"));
    EXPECT_EQ(2000u, listField(bigObj, "TopM Interface List").size());
    NodeInfo stored = getNodeInfoByID(th, bigObj);
    ASSERT_NE(nullptr, stored) << "the node stays stored: " << topoErrorText(th) << log();
    EXPECT_EQ(2001u, stored->node_ifcnt);
    freeNode(stored);

    // A removed node takes its objects with it.
    NodeInfo gone = getNodeInfoByID(th, bigObj);
    ASSERT_NE(nullptr, gone);
    ASSERT_EQ(0, deleteNodeInfo(th, gone)) << topoErrorText(th) << log();
    freeNode(gone);
    EXPECT_EQ(0, QZwDbDoesObjectExist(bigObj)) << "the daemon answers once it has mirrored";
    closeTopologyHandle(th);
    TableRow::doneWithStatics();
}

}  // namespace
#endif

namespace {

namespace {

// The status word of a reply frame.
int32_t replyStatus(const std::string& reply) {
    int32_t status = -1;
    if (reply.size() >= 8) memcpy(&status, reply.data() + 4, 4);
    return status;
}

// What the daemon's open answers for a database name sent as it is.
int32_t openStatus(const std::string& name) {
    RawLine raw;
    if (!raw.ok()) return -1;
    openRequestMessage open(name.c_str());
    if (!raw.sendFramed(wire(open))) return -1;
    return replyStatus(raw.readFrame());
}

// The descriptors the process holds on the stores' files. Sockets are left
// out: a client's connection that has just ended may still be open on the
// daemon's side when the count is taken, more of them on a loaded machine.
size_t descriptorsOf(pid_t pid) {
    size_t n = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        char target[4096];
        ssize_t len = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (len <= 0) continue;
        target[len] = '\0';
        if (strncmp(target, "/usr/QZ/databases/", 18) == 0) ++n;
    }
    closedir(d);
    return n;
}

// Every path under the databases directory.
std::set<std::string> databaseTree() {
    std::set<std::string> paths;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        DIR* d = opendir(dir.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            paths.insert(dir + "/" + n);
            if (e->d_type == DT_DIR) walk(dir + "/" + n);
        }
        closedir(d);
    };
    walk("/usr/QZ/databases");
    return paths;
}

}  // namespace

// A member of qz makes a database of their own whose store files are links
// to files root can write; neither the daemon nor root's own tools making
// the store afresh follow them, and the targets keep their bytes.
TEST_F(Qztopmd, LinksAMemberPlantedInAStoreAreNeverFollowed) {
    const char* files[] = {"ifinfo", "nodeinfo", "seginfo", "netinfo", "topoinfo"};
    // As installed: members of qz may make databases of their own.
    ASSERT_EQ(0, chown("/usr/QZ/databases", 0, kQzGid));
    ASSERT_EQ(0, chmod("/usr/QZ/databases", 01770));
    ASSERT_EQ(0, qztest::asMemberOf(kQzGid, [&] {
                  if (mkdir("/usr/QZ/databases/evil", 0770) != 0 || mkdir("/usr/QZ/databases/evil/topo", 0770) != 0)
                      return 1;
                  for (const char* f : files)
                      for (const char* ending : {".pag", ".dir"}) {
                          std::string victim = std::string("/tmp/victim.") + f + ending;
                          std::string place = std::string("/usr/QZ/databases/evil/topo/") + f + ending;
                          if (symlink(victim.c_str(), place.c_str()) != 0) return 2;
                      }
                  // And a database that is a link to a directory elsewhere.
                  return symlink("/tmp/elsewhere", "/usr/QZ/databases/away") == 0 ? 0 : 3;
              }));
    ASSERT_EQ(0, mkdir("/tmp/elsewhere", 0755));
    ASSERT_EQ(0, mkdir("/tmp/elsewhere/topo", 0755));
    for (const char* f : files)
        for (const char* ending : {".pag", ".dir"}) qztest::writeFile(std::string("/tmp/victim.") + f + ending, "precious\n", 0600);
    start();

    EXPECT_NE(0, openStatus("evil"));
    EXPECT_NE(0, openStatus("away"));
    errno = 0;
    EXPECT_EQ(nullptr, openNdbmFiles("evil", O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE));
    EXPECT_EQ(nullptr, openNdbmFiles("away", O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE));
    for (const char* f : files)
        for (const char* ending : {".pag", ".dir"}) {
            SCOPED_TRACE(std::string(f) + ending);
            EXPECT_EQ("precious\n", qztest::readFile(std::string("/tmp/victim.") + f + ending));
            struct stat st;
            EXPECT_NE(0, lstat((std::string("/tmp/elsewhere/topo/") + f + ending).c_str(), &st));
        }
    EXPECT_EQ(0, openStatus("default")) << "the daemon still serves the stores that are sound";
}

// The default database's store is the daemon's own to make, at its start:
// the clients of a new station find it.
TEST_F(Qztopmd, TheDefaultStoreIsMadeAtTheStart) {
    ASSERT_EQ(0, qztest::runProgram({"/bin/rm", "-rf", "/usr/QZ/databases/default/topo"}).status);
    start();
    EXPECT_EQ(0, openStatus("default"));
    struct stat st;
    ASSERT_EQ(0, lstat("/usr/QZ/databases/default/topo/netinfo.pag", &st));
    EXPECT_EQ(0660u, st.st_mode & 07777);
}

// A database name is a plain name of the databases directory; one that is a
// path, up or down, is refused before anything is opened.
TEST_F(Qztopmd, DatabaseNamesThatArePathsAreRefused) {
    ASSERT_EQ(0, mkdir("/tmp/outside", 0755));
    start();
    auto before = databaseTree();
    for (const char* name : {"../default", "..", ".", "default/..", "default/topo", "/usr/QZ/databases/default",
                             "host::../default", ".hidden", "../../tmp/outside"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(0, openStatus(name));
    }
    EXPECT_EQ(before, databaseTree());
    struct stat st;
    EXPECT_NE(0, lstat("/tmp/outside/topo", &st));
    EXPECT_EQ(0, openStatus("default"));
}

// Names by the hundred: those that name no store make nothing, and the
// stores that exist are held open only so many at a time, each still
// answering when asked again.
TEST_F(Qztopmd, ManyNamesLeaveDescriptorsBoundedAndMakeNothing) {
    const int kStores = 12;
    for (int i = 0; i < kStores; ++i) ASSERT_TRUE(makeStore(("db" + std::to_string(i)).c_str()));
    start();
    ASSERT_EQ(0, openStatus("db0"));
    size_t idle = descriptorsOf(pid_);
    ASSERT_EQ(0, openStatus("db1"));
    size_t perStore = descriptorsOf(pid_) - idle;
    ASSERT_GT(perStore, 0u);
    // A client whose store is closed to make room goes on working.
    TopoHandle th = openTopologyClnt("db0", nullptr);
    ASSERT_NE(nullptr, th) << topoErrorText(nullptr);
    auto before = databaseTree();
    for (int i = 0; i < 200; ++i) {
        std::string name = i % 2 ? "nodb" + std::to_string(i) : "db" + std::to_string(i / 2 % kStores);
        SCOPED_TRACE(name);
        if (i % 2)
            EXPECT_NE(0, openStatus(name));
        else
            EXPECT_EQ(0, openStatus(name));
    }
    EXPECT_EQ(before, databaseTree());
    // db0 and db1 were open before: at most so many more stores since.
    size_t now = descriptorsOf(pid_);
    EXPECT_LE(now, idle + perStore * 7 + 2) << "descriptors grew with every store asked";
    EXPECT_TRUE(running());
    for (int i = 4; i < kStores; ++i) ASSERT_EQ(0, openStatus("db" + std::to_string(i)));  // db0 is closed now
    storeNetA(th);
    Network net = th->swtch->getNetworkByID(th, R(101));
    ASSERT_NE(nullptr, net) << topoErrorText(th);
    EXPECT_STREQ("net-a", net->net_obj.obj_name);
    freeNetwork(net);
    closeTopologyHandle(th);
}

TEST(QztopmdInstall, RegistersOnceAndWritesTheVersionFile) {
    const std::string step = QZ_SOURCE_DIR "/tools/install.d/66-qztopmd.sh";
    for (int run = 0; run < 2; ++run) {
        auto r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    std::string suf = qztest::readFile("/usr/QZ/conf/qzsuf");
    EXPECT_NE(std::string::npos, suf.find("0:qztopmd:/usr/QZ/bin/qztopmd:QZs_YES_START:::::::\n")) << suf;
    EXPECT_EQ(suf.find("0:qztopmd:"), suf.rfind("0:qztopmd:")) << "registered once: " << suf;
    resetServiceVersion();
    EXPECT_DOUBLE_EQ(3.2, getServiceVersion());
    EXPECT_NE(std::string::npos, qztest::readFile(topm_service_version_file).find("Version.Release: \"")) ;

    // A version file of the station's own is kept.
    qztest::writeFile(topm_service_version_file, "Version.Release: \"4.5\"\n");
    auto r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=/usr/QZ"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Version.Release: \"4.5\"\n", qztest::readFile(topm_service_version_file));
}

}  // namespace
