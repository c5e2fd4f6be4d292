// Processes sharing one private store: concurrent writers of different field
// groups of the same nodes, of different nodes and of segment numbers all
// land; a writer killed while it holds the store's lock does not stop others.
#include "store_fixture.h"

#include "qztest.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

using namespace topmtest;

namespace {

// Parent and children meet only through this store name. Each writer makes kRounds passes over all
// kNodes shared nodes, 25 times 20 or 500 updates, so that the two overlap.
const char kStore[] = "shared";
const int kNodes = 20;
const int kRounds = 25;

// Runs f in a child process that first waits for the go byte on the pipe.
pid_t startWriter(int goFd, const std::function<int()>& f) {
    // Buffered output would be copied into the child and could appear twice, so it is flushed
    // before the fork.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    char go;
    // Blocks until the parent has written a byte for this child, which lets all writers start
    // together.
    if (read(goFd, &go, 1) != 1) _exit(90);
    // _exit keeps the child from running the test program's own exit handlers. It also flushes no
    // streams, so f must have closed its files by the time it returns.
    _exit(f());
}

// Gives -1 for a child that did not end in time or died by a signal, which no writer returns, so
// comparing with 0 covers those cases too.
int exitCodeOf(pid_t pid) {
    int status = qztest::waitExit(pid, 120000);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One writer: its own field group of every shared node, its own new nodes,
// and segment numbers from a copy of the network read before the others ran.
int writer(char who, flag_t group, TopoObjectId firstOwn, const std::string& numbersFile) {
    // The handle is opened after the fork, so each process has its own. The return codes 10 to 14
    // tell the parent's check which step failed.
    TopoHandle th = openTopologyNdbm(kStore, nullptr);
    if (!th) return 10;
    // Read once and kept for all rounds, so the copy is soon behind the store. getNextSegID has to
    // go by the stored counter, or both writers would draw the same numbers.
    Network net = getNetworkByID(th, 11);
    if (!net) return 11;
    std::ofstream numbers(numbersFile);
    for (int round = 0; round < kRounds; ++round) {
        for (TopoObjectId id = 1; id <= kNodes; ++id) {
            NodeInfo c = makeNode(id, ("n" + std::to_string(id)).c_str(), {});
            clearNodeChanges(c);
            std::string value = std::string(1, who) + std::to_string(id) + "-" + std::to_string(round);
            setString(group == TOPO_CHG_NODE_SYSDESCR ? &c->node_sysdescr : &c->node_syslocation, value.c_str());
            // Only this writer's group is marked. The record's other fields are just what makeNode
            // gave them, and they would wipe the other writer's text if the merge took them along.
            c->node_obj.obj_mflags = group;
            int rc = updateNodeInfo(th, c);
            freeNode(c);
            if (rc != 0) return 12;
        }
        // Writer A uses 100 to 124 and B 200 to 224, clear of the shared ids 1 to 20. The
        // interface ids, a thousand times as large, stay clear of 5001 to 5020.
        TopoObjectId ownId = firstOwn + static_cast<TopoObjectId>(round);
        NodeInfo own = makeNode(ownId, "own", {ownId * 1000});
        if (updateNodeInfo(th, own) != 0) return 13;
        freeNode(own);
        int number = getNextSegID(th, net);
        if (number <= 0) return 14;
        numbers << number << "\n";
    }
    freeNetwork(net);
    closeTopologyHandle(th);
    // The stream's destructor runs on this return and writes the numbers out, before startWriter
    // ends the process with _exit.
    return 0;
}

std::vector<int> readNumbers(const std::string& path) {
    std::vector<int> out;
    std::ifstream in(path);
    for (int n; in >> n;) out.push_back(n);
    return out;
}

}  // namespace

TEST(StoreConcurrency, TwoWritersOfTheSameStoreBothLand) {
    {
        // The inner block closes this handle before the fork, so the children inherit no open
        // store.
        TopoHandle th = openTopologyNdbm(kStore, nullptr);
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        Network net = makeNetwork(11, "net");
        ASSERT_EQ(updateNetwork(th, net), 0);
        freeNetwork(net);
        for (TopoObjectId id = 1; id <= kNodes; ++id) {
            NodeInfo node = makeNode(id, ("n" + std::to_string(id)).c_str(), {5000 + id});
            ASSERT_EQ(updateNodeInfo(th, node), 0);
            freeNode(node);
        }
        closeTopologyHandle(th);
    }
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t a = startWriter(go[0], [] { return writer('A', TOPO_CHG_NODE_SYSDESCR, 100, "/tmp/numbers-a"); });
    pid_t b = startWriter(go[0], [] { return writer('B', TOPO_CHG_NODE_SYSLOCATION, 200, "/tmp/numbers-b"); });
    // Two bytes, one for each child, as both read from the same pipe. With only one, a writer
    // would wait forever.
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    EXPECT_EQ(exitCodeOf(a), 0);
    EXPECT_EQ(exitCodeOf(b), 0);
    close(go[0]);
    close(go[1]);

    TopoHandle th = openTopologyNdbm(kStore, nullptr);
    ASSERT_NE(th, nullptr);
    for (TopoObjectId id = 1; id <= kNodes; ++id) {
        NodeInfo node = getNodeInfoByID(th, id);
        ASSERT_NE(node, nullptr) << id;
        // Each writer's last round leaves the final text, for example "A20-24" for node 20.
        // Finding both texts in one node shows that neither writer overwrote the other's group.
        std::string last = std::to_string(id) + "-" + std::to_string(kRounds - 1);
        EXPECT_STREQ(node->node_sysdescr, ("A" + last).c_str()) << id;
        EXPECT_STREQ(node->node_syslocation, ("B" + last).c_str()) << id;
        EXPECT_EQ(chainOf(node), (std::vector<TopoObjectId>{5000 + id})) << id;
        freeNode(node);
    }
    Wrapper nodes = listNodes(th);
    // 20 shared nodes and 25 new ones from each writer make 70.
    EXPECT_EQ(listed(nodes).size(), static_cast<size_t>(kNodes + 2 * kRounds));
    freeList(nodes);
    // No segment number went out twice, and the network counts past them all.
    std::vector<int> numbers = readNumbers("/tmp/numbers-a");
    std::vector<int> more = readNumbers("/tmp/numbers-b");
    numbers.insert(numbers.end(), more.begin(), more.end());
    EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kRounds));
    std::set<int> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size());
    Network net = getNetworkByID(th, 11);
    ASSERT_NE(net, nullptr);
    // 50 numbers were drawn starting from 1, so the next one is 51. A lost update of the counter
    // would leave it lower.
    EXPECT_EQ(net->net_nextsegid, static_cast<segid_t>(2 * kRounds + 1));
    freeNetwork(net);
    closeTopologyHandle(th);
}

TEST(StoreConcurrency, AWriterKilledWhileHoldingTheLockDoesNotStopTheOther) {
    {
        TopoHandle th = openTopologyNdbm(kStore, nullptr);
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        Network net = makeNetwork(11, "net");
        ASSERT_EQ(updateNetwork(th, net), 0);
        freeNetwork(net);
        closeTopologyHandle(th);
    }
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    fflush(nullptr);
    pid_t holder = fork();
    if (holder == 0) {
        TopoHandle th = openTopologyNdbm(kStore, nullptr);
        NdbmTopoDb* db = th ? static_cast<NdbmTopoDb*>(th->priv) : nullptr;
        // The lock is taken on the network file, the one the other writer needs for its update.
        if (!db || _QZ_lock_dbm_db(db->files[NDBM_NETINFO], 0) < 0) _exit(20);
        // The byte is sent only once the lock is held. The parent waits for it before it starts
        // the other writer, so that one cannot get in first.
        if (write(held[1], "h", 1) != 1) _exit(21);
        // The child never leaves this loop, so the lock can end only with the process.
        for (;;) pause();
    }
    char byte;
    ASSERT_EQ(read(held[0], &byte, 1), 1);

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t other = startWriter(go[0], [] {
        TopoHandle th = openTopologyNdbm(kStore, nullptr);
        if (!th) return 30;
        Network net = makeNetwork(11, "net");
        // makeNetwork leaves its own marks; replacing the mask makes this a change of the status
        // alone, which the parent looks for at the end.
        net->net_obj.obj_mflags = TOPO_CHG_STATUS;
        net->net_obj.obj_status = TOPO_STATUS_DOWN;
        int rc = updateNetwork(th, net);
        freeNetwork(net);
        closeTopologyHandle(th);
        return rc == 0 ? 0 : 31;
    });
    ASSERT_EQ(write(go[1], "g", 1), 1);
    // The other writer waits for the lock; the holder dies with it.
    EXPECT_TRUE(qztest::waitForLockWaiter(other, 10000));
    // A wait of 0 gives -1 while the child is still running, so the writer is blocked and has not
    // failed early.
    EXPECT_EQ(qztest::waitExit(other, 0), -1);
    // SIGKILL cannot be caught, so the holder has no chance to unlock or clean up. That the other
    // writer then exits with 0 shows the lock went with the process.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(exitCodeOf(other), 0);

    TopoHandle th = openTopologyNdbm(kStore, nullptr);
    ASSERT_NE(th, nullptr);
    Network net = getNetworkByID(th, 11);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->net_obj.obj_status, TOPO_STATUS_DOWN);
    freeNetwork(net);
    closeTopologyHandle(th);
    for (int fd : {held[0], held[1], go[0], go[1]}) close(fd);
}
