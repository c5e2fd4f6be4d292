// The private ndbm store: its files and their modes, the switch slots it
// offers and refuses, node chains rebuilt from "ifinfo", damaged records, and
// writes that fail.
#include "store_fixture.h"

#include "qztest.h"
#include "qzwdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

using namespace topmtest;

namespace {

// An encode callback that stores the bytes it is given as they are.
int rawEncode(void* record, char** data, int* length) {
    // The record pointer is a Bytes object here and not a decoded struct, so the callback works
    // just for stores that pass one, as writeRaw does. The extra byte in the allocation keeps the
    // size above zero, because malloc(0) may return null and an empty record still needs a buffer.
    const Bytes* b = static_cast<const Bytes*>(record);
    *data = static_cast<char*>(malloc(b->size() + 1));
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of zero.
    if (!b->empty()) memcpy(*data, b->data(), b->size());
    *length = static_cast<int>(b->size());
    return 1;
}

// Reports failure by returning 0 and leaves the output pointers alone. Put in place of a file's
// encoder, it makes stores to that file fail while the other files go on working.
int failingEncode(void*, char**, int*) { return 0; }

class NdbmStore : public StoreTest {
protected:
    // Stores bytes under an id without the file's own encoder, which could not produce a damaged
    // record. The key is the id's bytes as they lie in memory, so the typed lookups by id reach
    // the record. The file's encoder is swapped for the one call and put back, since later typed
    // stores in the same test need it.
    void writeRaw(int file, TopoObjectId id, const Bytes& bytes) {
        QZ_dbm_db* f = store()->files[file];
        QZdbmEncodeProc saved = f->encode;
        f->encode = rawEncode;
        ASSERT_EQ(_QZ_dbm_db_store(f, &id, sizeof id, const_cast<Bytes*>(&bytes)), 0);
        f->encode = saved;
    }
    // Gathers the ids into a set, so the tests depend neither on the order in which a file is
    // walked nor on the number of times an id occurs. The list stays with the caller, who frees
    // it.
    std::set<TopoObjectId> ids(Wrapper list) {
        std::set<TopoObjectId> out;
        for (Obj o : listed(list)) out.insert(o->obj_id);
        return out;
    }
};

struct FileMode {
    mode_t mode;
    gid_t gid;
};

// Keeps the setuid, setgid and sticky bits along with the permissions. If stat fails, the result
// is mode 0 and group 0, which matches none of the expected values, so a missing file shows up as
// a failed comparison.
FileMode modeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_mode & 07777, st.st_gid};
}

}  // namespace

// A mask of 0 takes nothing away from a requested mode, and 077 takes away all group and other
// bits. The same modes must result from both, so they cannot be left to the creating calls alone.
// The mask is printed in decimal, which makes the two stores "modes0" and "modes63".
TEST(NdbmStoreFiles, StoreFilesAndDirectoryBelongToTheGroupWhateverTheUmask) {
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    for (mode_t mask : {mode_t(0), mode_t(077)}) {
        mode_t old = umask(mask);
        std::string name = "modes" + std::to_string(mask);
        EXPECT_EQ(topoDbExists(name.c_str()), 0);
        TopoHandle th = openTopologyNdbm(name.c_str(), nullptr);
        // Restored before the assertion, so that a failed open does not leave the whole test
        // process with the changed mask.
        umask(old);
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        EXPECT_EQ(topoDbExists(name.c_str()), 1);
        std::string dir = topoDbPath(name.c_str());
        EXPECT_EQ(dir, "/usr/QZ/databases/" + name + "/topo");
        FileMode d = modeOf(dir);
        // 03770 is setgid (02000) and sticky (01000) with full access for owner and group. Setgid
        // makes new entries take the directory's group; sticky keeps group members from removing
        // each other's files.
        EXPECT_EQ(d.mode, 03770u) << mask;
        EXPECT_EQ(d.gid, 4242u) << mask;
        for (const char* file : {"ifinfo", "nodeinfo", "seginfo", "netinfo", "topoinfo"}) {
            // Each ndbm file is a pair, the .dir index and the .pag data pages, so ten files are
            // checked per store.
            for (const char* ending : {".dir", ".pag"}) {
                FileMode f = modeOf(dir + "/" + file + ending);
                EXPECT_EQ(f.mode, 0660u) << file << ending << " umask " << mask;
                EXPECT_EQ(f.gid, 4242u) << file << ending;
            }
        }
        EXPECT_STREQ(th->dbname, name.c_str());
        EXPECT_EQ(th->swtch, &ndbm_switch);
        EXPECT_EQ(ndbm_open_flag_test, 1);
        closeTopologyHandle(th);
        // Closing a handle does not reset the flag.
        EXPECT_EQ(ndbm_open_flag_test, 1);
    }
}

TEST(NdbmStoreFiles, OpeningFailsWithError2WhenTheStoreCannotBeMade) {
    FILE* log = tmpfile();
    setDbLogFile(log);
    // Makes the database directory first, so that the next line can place a plain file at the path
    // where the store wants its own directory.
    ASSERT_EQ(QZwDbMakeDbDir("blocked"), 0);
    qztest::writeFile(std::string(topoDbPath("blocked")), "not a directory");
    // Clears the global error, so that the values checked below must come from this open.
    topoSetError(nullptr, 0, 0);
    EXPECT_EQ(openTopologyNdbm("blocked", nullptr), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_OPEN);
    EXPECT_EQ(topo_errno, ENOTDIR);
    EXPECT_EQ(db_th, nullptr);
    clearDbLogFile();
    // The same stream was written by the store and is now read, so it has to be repositioned in
    // between. It was detached from the store's logging just before.
    rewind(log);
    char buf[512] = {};
    std::string text;
    while (fgets(buf, sizeof buf, log)) text += buf;
    fclose(log);
    EXPECT_NE(text.find("ERROR: Could not create directory /usr/QZ/databases/blocked/topo: Not a directory"),
              std::string::npos)
        << text;

    // A name with a slash is refused with the same error code as a directory that cannot be made.
    EXPECT_EQ(openTopologyNdbm("bad/name", nullptr), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_OPEN);
}

// The page count is worked out while the store is opened: 13 with the size in force at the start,
// and -1 when the size has all 32 bits set.
TEST(NdbmStoreFiles, BufferingPagesFollowTheBufferSize) {
    TopoHandle th = openTopologyNdbm("pages1", nullptr);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(static_cast<NdbmTopoDb*>(th->priv)->pages, 13);
    closeTopologyHandle(th);
    ndbm_buffersize = 0xFFFFFFFFu;
    th = openTopologyNdbm("pages2", nullptr);
    // Put back straight after the open and before the assertion, so that a failure here does not
    // carry the huge size into later tests. The handle keeps the count it was opened with.
    ndbm_buffersize = 106496;
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(static_cast<NdbmTopoDb*>(th->priv)->pages, -1);
    closeTopologyHandle(th);
}

TEST_F(NdbmStore, AnEmptyStoreListsNothingAndSetsNoError) {
    // A null list can mean an empty store or an error, and errstat is what tells them apart. It is
    // cleared first so that an older error is not taken for a new one.
    topoSetError(th_, 0, 0);
    EXPECT_EQ(th_->swtch->listNetworks(th_), nullptr);
    EXPECT_EQ(th_->swtch->listSegments(th_), nullptr);
    EXPECT_EQ(th_->swtch->listNodes(th_), nullptr);
    EXPECT_EQ(th_->swtch->getTopoInfo(th_), nullptr);
    EXPECT_EQ(th_->errstat, 0);
}

TEST_F(NdbmStore, SlotsTheStoreDoesNotOfferAnswerError10AndBadKindsError3) {
    TopoStoreSwitch* s = th_->swtch;
    // The summary is stored so that the lookups of kind 0 at the end of the test have a record to
    // find.
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ASSERT_EQ(updateTopoInfo(th_, ti), 0);
    freeTopoInfo(ti);
    IfInfo out = nullptr;
    Octet lla[1] = {1};
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when the result is null or 0
        int error;
    };
    // Error 10 means that the kind or slot is known but not offered, and error 3 that the kind
    // itself is not accepted. The slots differ on this: kind 4 gives 10 when asked for by name or
    // by id, but 3 when asked for as a list.
    const Case cases[] = {
        {"getNetMask", [&] { return s->getNetMask(th_, 1, 2) == 0; }, 10},
        {"getNetworkByName", [&] { return !s->getNetworkByName(th_, "n"); }, 10},
        {"getNetworkByAddr", [&] { return !s->getNetworkByAddr(th_, 1); }, 10},
        {"getSegmentByName", [&] { return !s->getSegmentByName(th_, "s"); }, 10},
        {"getNodeInfoByName", [&] { return !s->getNodeInfoByName(th_, "h"); }, 10},
        {"getNodeInfoByAddr", [&] { return !s->getNodeInfoByAddr(th_, 1, &out); }, 10},
        {"getNodeInfoByLLA", [&] { return !s->getNodeInfoByLLA(th_, lla, 1, &out); }, 10},
        {"getNodeInfoByIfID", [&] { return !s->getNodeInfoByIfID(th_, 1, &out); }, 10},
        {"listChangedObjs", [&] { return !s->listChangedObjs(th_, 0, 0); }, 10},
        {"listChanged", [&] { return !s->listChanged(th_, 0); }, 10},
        {"listNodesInNet", [&] { return !s->listNodesInNet(th_, 1); }, 10},
        {"listNodesInSeg", [&] { return !s->listNodesInSeg(th_, 1); }, 10},
        {"listSegsInNet", [&] { return !s->listSegsInNet(th_, 1); }, 10},
        {"getObjByName kind 1", [&] { return !s->getObjByName(th_, "n", 1); }, 10},
        {"getObjByName kind 4", [&] { return !s->getObjByName(th_, "n", 4); }, 10},
        {"getObjByName kind 5", [&] { return !s->getObjByName(th_, "n", 5); }, 10},
        {"getObjByName kind 6", [&] { return !s->getObjByName(th_, "n", 6); }, 3},
        {"getObjByID kind 4", [&] { return !s->getObjByID(th_, 1, 4); }, 10},
        {"getObjByID kind 5", [&] { return !s->getObjByID(th_, 1, 5); }, 10},
        {"getObjByID kind 6", [&] { return !s->getObjByID(th_, 1, 6); }, 3},
        {"listAllObjs kind 4", [&] { return !s->listAllObjs(th_, 4); }, 3},
        {"listAllObjs kind 0", [&] { return !s->listAllObjs(th_, 0); }, 3},
    };
    for (const Case& c : cases) {
        // Without this reset, the error left by one case would satisfy the next case that expects
        // the same number.
        topoSetError(th_, 0, 0);
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(th_->errstat, c.error) << c.what;
        // The error has to appear both on the handle and in the global variable.
        EXPECT_EQ(topo_errstat, c.error) << c.what;
    }
    // The refused node lookups were given the address of this pointer and must leave it null.
    EXPECT_EQ(out, nullptr);
    // Kind 0 by name or id is the summary, whatever the name or id.
    Obj o = s->getObjByName(th_, "ignored", 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->obj_ttype, TOPO_TOPINFO);
    freeObject(o);
    // The summary was stored with id 1, so asking for 999 shows that the id is not used for kind
    // 0.
    o = s->getObjByID(th_, 999, 0);
    ASSERT_NE(o, nullptr);
    freeObject(o);
}

// Covers the round trip of networks, segments and nodes. Node 7 has two interfaces and node 8 has
// none, so both a linked chain and an empty one are read back.
TEST_F(NdbmStore, RecordsComeBackByIdAndInLists) {
    Network net = makeNetwork(11, "net");
    Segment seg = makeSegment(12, "seg", 11);
    NodeInfo a = makeNode(7, "a", {70, 71});
    NodeInfo b = makeNode(8, "b", {});
    ASSERT_EQ(updateNetwork(th_, net), 0);
    ASSERT_EQ(updateSegment(th_, seg), 0);
    ASSERT_EQ(updateNodeInfo(th_, a), 0);
    ASSERT_EQ(updateNodeInfo(th_, b), 0);

    Obj o = getObjByID(th_, 12, TOPO_SEGMENT);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->obj_name, "seg");
    freeObject(o);
    NodeInfo back = getNodeInfoByID(th_, 7);
    ASSERT_NE(back, nullptr);
    // The chain is rebuilt from interface records that name their successor: the node's first id
    // 70 leads to interface 70, whose next id 71 leads to 71, whose next id 0 ends it. The count,
    // the pointers and the back link must agree with those ids.
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70, 71}));
    EXPECT_EQ(back->node_ifcnt, 2u);
    EXPECT_EQ(back->node_first_ifid, 70u);
    EXPECT_EQ(back->node_ifs->if_next_ifid, 71u);
    EXPECT_EQ(back->node_ifs->if_next->if_next_ifid, 0u);
    EXPECT_EQ(back->node_ifs->if_next->if_prev, back->node_ifs);
    freeNode(back);
    back = getNodeInfoByID(th_, 8);
    ASSERT_NE(back, nullptr);
    // A node without interfaces has a null chain and a first id of 0, so 0 cannot serve as a real
    // interface id.
    EXPECT_EQ(back->node_ifs, nullptr);
    EXPECT_EQ(back->node_first_ifid, 0u);
    freeNode(back);

    Wrapper nodes = listAllObjs(th_, TOPO_NODE);
    EXPECT_EQ(ids(nodes), (std::set<TopoObjectId>{7, 8}));
    freeList(nodes);
    Wrapper nets = listNetworks(th_);
    EXPECT_EQ(ids(nets), (std::set<TopoObjectId>{11}));
    freeList(nets);
    Wrapper segs = listAllObjs(th_, TOPO_SEGMENT);
    EXPECT_EQ(ids(segs), (std::set<TopoObjectId>{12}));
    freeList(segs);
    // Updating did not take over the structures passed in, so the test still frees them.
    freeNetwork(net);
    freeSegment(seg);
    freeNode(a);
    freeNode(b);
}

// Interfaces are found by following next ids from record to record, so a break anywhere hides what
// lies behind it. The test breaks the chain 70, 71, 72 first in the middle and then at its head.
TEST_F(NdbmStore, AChainEndsAtAMissingOrForeignInterface) {
    NodeInfo node = makeNode(7, "a", {70, 71, 72});
    ASSERT_EQ(updateNodeInfo(th_, node), 0);
    // The delete gets a zeroed structure with just the id filled in.
    ifInfo_struct key{};
    key.if_obj.obj_id = 71;
    ASSERT_EQ(ndbmDeleteIfInfo(th_, &key), 0);
    NodeInfo back = ndbmGetNode(th_, 7);
    ASSERT_NE(back, nullptr);
    // Interface 72 is still in the file, but the way to it led through 71. The node read back is
    // made consistent with the cut: its count goes from 3 to 1, and the next id of 70 becomes 0
    // although the stored record names 71.
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70}));
    EXPECT_EQ(back->node_ifcnt, 1u);
    EXPECT_EQ(back->node_ifs->if_next_ifid, 0u);
    freeNode(back);
    // The files are not changed by the cut.
    IfInfo third = ndbmGetIfInfo(th_, 72);
    ASSERT_NE(third, nullptr);
    freeInterfaceCopy(third);

    // Interface 71 now stored as another node's: the chain still ends there.
    NodeInfo other = makeNode(8, "b", {71});
    // Record 71 exists again, but with node 8 as its owner. Being present is not enough for an
    // interface to join a chain; its node id must match too.
    ASSERT_EQ(updateNodeInfo(th_, other), 0);
    back = ndbmGetNode(th_, 7);
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70}));
    freeNode(back);
    // The first interface missing: no interfaces at all.
    key.if_obj.obj_id = 70;
    ASSERT_EQ(ndbmDeleteIfInfo(th_, &key), 0);
    back = ndbmGetNode(th_, 7);
    // With the head gone, the node itself still loads, and its first id and count are set to 0 to
    // match the empty chain.
    EXPECT_EQ(back->node_ifs, nullptr);
    EXPECT_EQ(back->node_first_ifid, 0u);
    EXPECT_EQ(back->node_ifcnt, 0u);
    freeNode(back);
    freeNode(other);
    freeNode(node);
}

// One bad record must cost no more than itself: a list leaves it out and carries on, and a lookup
// by its id gives null.
TEST_F(NdbmStore, DamagedRecordsAreSkippedAndTheRestLoads) {
    for (TopoObjectId id : {8u, 9u}) {
        Network net = makeNetwork(id, ("net" + std::to_string(id)).c_str());
        ASSERT_EQ(updateNetwork(th_, net), 0);
        freeNetwork(net);
    }
    Network full = makeNetwork(6, "cut");
    Bytes good = encodeWith(encodeNetwork, full);
    freeNetwork(full);
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes unknownVersion = good;
    // XDR writes integers as four bytes with the highest first, so index 3 is the low byte of the
    // record's first word.
    unknownVersion[3] = 9;
    // Four kinds of damage go under separate keys: stray bytes, a valid record cut in half, a
    // changed first word and a record of no bytes. They lie around the good ids 8 and 9, so a walk
    // that stopped at the first bad record could lose a good one.
    writeRaw(NDBM_NETINFO, 5, Bytes{0xde, 0xad, 0xbe, 0xef, 1, 2, 3});
    writeRaw(NDBM_NETINFO, 6, truncated);
    writeRaw(NDBM_NETINFO, 7, unknownVersion);
    writeRaw(NDBM_NETINFO, 10, Bytes{});

    topoSetError(th_, 0, 0);
    Wrapper nets = listNetworks(th_);
    EXPECT_EQ(ids(nets), (std::set<TopoObjectId>{8, 9}));
    // The list is returned and the error is set as well, so a caller cannot take a non-null list
    // as proof that nothing was skipped.
    EXPECT_EQ(topo_errstat, TOPO_E_XDR);
    freeList(nets);
    for (TopoObjectId id : {5u, 6u, 7u, 10u}) EXPECT_EQ(getNetworkByID(th_, id), nullptr) << id;

    // Nodes: a damaged node, and a node whose chain names a damaged interface.
    NodeInfo node = makeNode(20, "ok", {200, 201});
    ASSERT_EQ(updateNodeInfo(th_, node), 0);
    freeNode(node);
    writeRaw(NDBM_NODEINFO, 21, Bytes{0, 0, 0, 7, 0, 0});
    // Replaces the good record of interface 201, which node 20's chain still names. The node must
    // load with its chain ended before it, just as if the interface were missing.
    writeRaw(NDBM_IFINFO, 201, Bytes{0, 0, 0, 6});
    Wrapper nodes = listNodes(th_);
    ASSERT_EQ(ids(nodes), (std::set<TopoObjectId>{20}));
    // The list holds pointers to the common object header. The cast back to a node relies on that
    // header lying at the start of the node structure.
    EXPECT_EQ(chainOf(reinterpret_cast<NodeInfo>(listed(nodes)[0])), (std::vector<TopoObjectId>{200}));
    freeList(nodes);
}

TEST_F(NdbmStore, ANodeWhoseInterfacesCannotBeWrittenIsNotStored) {
    QZ_dbm_db* ifinfo = store()->files[NDBM_IFINFO];
    QZdbmEncodeProc saved = ifinfo->encode;
    // Just the interface file fails; the node file keeps its working encoder. The error returned
    // below therefore has to come from writing the interfaces.
    ifinfo->encode = failingEncode;
    NodeInfo node = makeNode(7, "a", {70, 71});
    EXPECT_EQ(updateNodeInfo(th_, node), -1);
    // The caller keeps its changes, to try again.
    EXPECT_EQ(node->node_obj.obj_mflags & TOPO_CHG_NEW, TOPO_CHG_NEW);
    // The change flags tell a later update what still has to be written. Had the failed call
    // cleared them, the retry could leave records out.
    EXPECT_EQ(node->node_ifs->if_obj.obj_mflags & TOPO_CHG_NEW, TOPO_CHG_NEW);
    ifinfo->encode = saved;
    // The very same structure is passed again with the encoder restored, and the whole chain must
    // then be found in the store.
    EXPECT_EQ(updateNodeInfo(th_, node), 0);
    NodeInfo back = getNodeInfoByID(th_, 7);
    EXPECT_EQ(chainOf(back), (std::vector<TopoObjectId>{70, 71}));
    freeNode(back);
    freeNode(node);
}

namespace {

// A node as read back: its id, its chain with each interface's next id and
// node, and the chain's count and head.
std::string chainText(NodeInfo n) {
    // Node 10 with interfaces 101 to 103 gives "10:101/3 101>102@10 102>103@10 103>0@10". A "!"
    // follows an interface whose node pointer is not this node, which is how a structure shared
    // between two chains would show.
    std::string t = std::to_string(n->node_obj.obj_id) + ":" + std::to_string(n->node_first_ifid) + "/" +
                    std::to_string(n->node_ifcnt);
    for (IfInfo p = n->node_ifs; p; p = p->if_next)
        t += " " + std::to_string(p->if_obj.obj_id) + ">" + std::to_string(p->if_next_ifid) + "@" +
             std::to_string(p->if_nodeid) + (p->if_node == n ? "" : "!");
    return t;
}

}  // namespace

// The list of all nodes reads the interface file in one walk and links the
// chains from it; every node must come out as reading it alone gives it:
// chains cut at a missing, damaged or foreign interface, and a chain through
// interfaces another node's chain already took (a second record of one node
// under another key) getting copies of its own.
TEST_F(NdbmStore, TheListOfNodesLinksEachChainAsReadingTheNodeAloneDoes) {
    // Each node gets its own situation: a stays whole, b will meet a foreign interface, c a
    // damaged one, and d has no interfaces.
    NodeInfo a = makeNode(10, "a", {101, 102, 103});
    NodeInfo b = makeNode(20, "b", {201, 202, 203});
    NodeInfo c = makeNode(30, "c", {301, 302});
    NodeInfo d = makeNode(40, "d", {});
    for (NodeInfo n : {a, b, c, d}) ASSERT_EQ(updateNodeInfo(th_, n), 0);
    // b's second interface now stored as a's: b's chain ends before it.
    IfInfo moved = ndbmGetIfInfo(th_, 202);
    ASSERT_NE(moved, nullptr);
    // Just the owner is changed; the record stays under key 202 and b's interface 201 still points
    // to it.
    moved->if_nodeid = 10;
    ASSERT_EQ(ndbmStoreIfInfo(th_, moved), 0);
    freeInterfaceCopy(moved);
    // c's second interface damaged; a copy of a's record under key 50.
    writeRaw(NDBM_IFINFO, 302, Bytes{0, 0, 0, 6});
    NodeInfo storedA = ndbmGetNode(th_, 10);
    ASSERT_NE(storedA, nullptr);
    IfInfo ifs = storedA->node_ifs;
    // The chain is detached and the count zeroed so that the copy is encoded as a bare node, tied
    // to its interfaces by its first id 101 alone. The pointer is put back afterwards, because
    // freeNode would otherwise not reach the interfaces.
    storedA->node_ifs = nullptr;
    storedA->node_ifcnt = 0;
    writeRaw(NDBM_NODEINFO, 50, encodeWith(encodeNodeInfo, storedA));
    storedA->node_ifs = ifs;
    freeNode(storedA);

    // Keys 10 and 50 give the same text, since the copied record still carries id 10. A plain set
    // would merge the two and hide the loss of one of them.
    std::multiset<std::string> alone, listedText;
    for (TopoObjectId key : {10u, 20u, 30u, 40u, 50u}) {
        NodeInfo n = ndbmGetNode(th_, key);
        ASSERT_NE(n, nullptr) << key;
        alone.insert(chainText(n));
        freeNode(n);
    }
    Wrapper nodes = listNodes(th_);
    for (Obj o : listed(nodes)) listedText.insert(chainText(reinterpret_cast<NodeInfo>(o)));
    freeList(nodes);
    EXPECT_EQ(alone, listedText);
    EXPECT_EQ(1u, alone.count("20:201/1 201>0@20")) << "the foreign interface must end b's chain";
    // Both records claim interfaces 101 to 103, so the list must give each a full chain. The count
    // of 3 comes from the chain as read, as the copy was stored with 0.
    EXPECT_EQ(2u, alone.count("10:101/3 101>102@10 102>103@10 103>0@10"));
    for (NodeInfo n : {a, b, c, d}) freeNode(n);
}

// A batch holds the locks of every file of the store from its beginning to
// its end: another process's store waits for the end, and then reads what the
// batch wrote.
TEST_F(NdbmStore, ABatchHoldsTheStoresLocksUntilItEnds) {
    ndbmBeginBatch(th_);
    NodeInfo a = makeNode(7, "a", {70, 71});
    ASSERT_EQ(updateNodeInfo(th_, a), 0);
    // The pipe lets the child report that it has opened the store, so the parent does not start
    // looking for a lock waiter too early.
    int go[2];
    ASSERT_EQ(0, pipe(go));
    // Output still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    pid_t other = fork();
    if (other == 0) {
        close(go[0]);
        // The child opens a handle of its own. This must succeed while the batch is running,
        // because the parent goes on to end the batch only after it has received the byte sent
        // below.
        TopoHandle th = openTopologyNdbm(name_.c_str(), nullptr);
        if (!th) _exit(1);
        char c = 's';
        if (write(go[1], &c, 1) != 1) _exit(2);
        // Waits for the batch, then finds its node whole.
        NodeInfo n = getNodeInfoByID(th, 7);
        bool whole = n && chainOf(n) == std::vector<TopoObjectId>{70, 71};
        freeNode(n);
        NodeInfo b = makeNode(8, "b", {80});
        int rc = updateNodeInfo(th, b);
        freeNode(b);
        closeTopologyHandle(th);
        // The exit code names the step that failed: 1 the open, 2 the pipe, 3 the batch's node not
        // read whole, 4 the child's own store. _exit skips the exit handlers that the child
        // inherited from the test process.
        _exit(!whole ? 3 : rc != 0 ? 4 : 0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read
    // return 0, and the assertion fails instead of waiting forever.
    close(go[1]);
    char c;
    ASSERT_EQ(1, read(go[0], &c, 1));
    close(go[0]);
    // The batch is ended only after the child has been seen waiting for a lock. Otherwise a child
    // that was merely slow would pass the test without having been held back.
    ASSERT_TRUE(qztest::waitForLockWaiter(other, 20000)) << "the other process never waited for the batch";
    // One more store while the child waits shows that the batch still works with another process
    // queued behind it.
    NodeInfo more = makeNode(9, "c", {90});
    ASSERT_EQ(updateNodeInfo(th_, more), 0);
    ndbmEndBatch(th_);
    int status = qztest::waitExit(other, 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Read through the parent's handle, opened before the child wrote, so this also shows that the
    // handle picks up changes made by another process.
    NodeInfo b = getNodeInfoByID(th_, 8);
    ASSERT_NE(b, nullptr) << "the other process's store after the batch is not seen";
    EXPECT_EQ(chainOf(b), (std::vector<TopoObjectId>{80}));
    freeNode(b);
    freeNode(more);
    freeNode(a);
}

namespace {

// A fixed topology, times kept: two networks, four segments, twelve nodes of
// one to three interfaces; in one batch, or record by record.
void fillFixed(TopoHandle th, bool batch) {
    // Keeps the given times in the records. Stamps from the clock could differ between the two
    // stores and spoil the comparison of their bytes.
    th->gflags |= TOPO_GF_KEEP_TIMES;
    const TimeStamp at = 1000000000;
    if (batch) ndbmBeginBatch(th);
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_obj.obj_ctime = ti->topo_obj.obj_mtime = ti->topo_obj.obj_stime = at;
    ASSERT_EQ(updateTopoInfo(th, ti), 0);
    freeTopoInfo(ti);
    for (TopoObjectId n : {11u, 12u}) {
        Network net = makeNetwork(n, ("net" + std::to_string(n)).c_str());
        net->net_obj.obj_ctime = net->net_obj.obj_mtime = net->net_obj.obj_stime = at;
        ASSERT_EQ(updateNetwork(th, net), 0);
        freeNetwork(net);
    }
    for (TopoObjectId s = 21; s <= 24; ++s) {
        // Segments 21 and 22 belong to network 11, and 23 and 24 to network 12.
        Segment seg = makeSegment(s, ("seg" + std::to_string(s)).c_str(), s < 23 ? 11 : 12);
        seg->seg_obj.obj_ctime = seg->seg_obj.obj_mtime = seg->seg_obj.obj_stime = at;
        ASSERT_EQ(updateSegment(th, seg), 0);
        freeSegment(seg);
    }
    for (TopoObjectId k = 0; k < 12; ++k) {
        std::vector<TopoObjectId> ifids;
        // The number of interfaces runs 1, 2, 3 and repeats. For k = 5, 5 % 3 is 2, so j goes from
        // 0 to 2 and node 105 gets interfaces 1050, 1051 and 1052.
        for (TopoObjectId j = 0; j <= k % 3; ++j) ifids.push_back(1000 + 10 * k + j);
        NodeInfo node = makeNode(100 + k, ("node" + std::to_string(k)).c_str(), ifids);
        node->node_obj.obj_ctime = node->node_obj.obj_mtime = node->node_obj.obj_stime = at;
        for (IfInfo p = node->node_ifs; p; p = p->if_next) {
            // A new interface also stamps when it last changed segment.
            p->if_obj.obj_ctime = p->if_obj.obj_mtime = p->if_obj.obj_stime = p->if_segchangetime = at;
            // Spreads the interfaces over the four segments: 1050 % 4 is 2, which gives segment 23
            // and so network 12. The limit of 23 has to match the one used when the segments were
            // made.
            p->if_segid = 21 + (p->if_obj.obj_id % 4);
            p->if_netid = p->if_segid < 23 ? 11 : 12;
        }
        ASSERT_EQ(updateNodeInfo(th, node), 0);
        freeNode(node);
    }
    if (batch) ndbmEndBatch(th);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every record of a file, by key, as stored.
std::map<TopoObjectId, Bytes> recordsOf(NdbmTopoDb* db, int file) {
    // Swaps the file's decoder for one that copies the raw bytes, so that records are compared as
    // stored and not as interpreted. The decoder is put back after the walk, since the handle is
    // still in use.
    std::map<TopoObjectId, Bytes> out;
    QZ_dbm_db* f = db->files[file];
    QZdbmDecodeProc saved = f->decode;
    f->decode = [](char* data, int length) -> void* { return new Bytes(data, data + length); };
    // Starts the walk at the first record, wherever an earlier walk of this file had stopped.
    f->first_get = 1;
    // A null result ends the walk. An empty record does not, because the decoder returns a new
    // Bytes object even for a length of 0.
    while (void* rec = _QZ_dbm_db_getnext(f)) {
        Bytes* b = static_cast<Bytes*>(rec);
        TopoObjectId key = 0;
        // The walk keeps the key of the record it has just returned. It is copied out as bytes,
        // which makes no demand on its alignment.
        memcpy(&key, f->walk_key, sizeof key);
        out[key] = *b;
        delete b;
    }
    f->decode = saved;
    return out;
}

}  // namespace

// The stores of a batch (locks held, files mapped, checks and stamps once)
// leave the files byte for byte, and every record, as the same stores made
// one by one.
TEST(NdbmStoreFormat, ABatchWritesTheSameFilesAsRecordByRecord) {
    // The process id keeps the names apart from those of other runs, whose leftover records would
    // change the files.
    const std::string plain = "fmtplain" + std::to_string(getpid()), batched = "fmtbatch" + std::to_string(getpid());
    TopoHandle a = openTopologyDatabase(TOPO_DB_NDBM, plain.c_str(), nullptr);
    TopoHandle b = openTopologyDatabase(TOPO_DB_NDBM, batched.c_str(), nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both stores get the same records in the same order. The order matters, because the place of
    // a record within the ndbm pages depends on what was stored before it.
    fillFixed(a, false);
    fillFixed(b, true);
    const char* const files[] = {"ifinfo", "nodeinfo", "seginfo", "netinfo", "topoinfo"};
    // The files are read while both handles are open, so the data must have reached them without
    // the help of a close. Of each pair, the .pag file with the records is compared.
    for (const char* f : files)
        EXPECT_EQ(fileBytes(std::string(topoDbPath(plain.c_str())) + "/" + f + ".pag"),
                  fileBytes(std::string(topoDbPath(batched.c_str())) + "/" + f + ".pag"))
            << f;
    // Repeats the comparison through the store's own walk. Where the byte comparison can only say
    // that a file differs, this one shows the keys and records that do.
    for (int f = 0; f < NDBM_FILES; ++f)
        EXPECT_EQ(recordsOf(static_cast<NdbmTopoDb*>(a->priv), f), recordsOf(static_cast<NdbmTopoDb*>(b->priv), f))
            << files[f];
    closeTopologyHandle(a);
    closeTopologyHandle(b);
}
