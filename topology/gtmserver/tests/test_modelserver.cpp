// The model's dispatcher for real: a daemon of it (forked from the test)
// over a data-storage directory, applications over its local socket; rows
// applied, answered, refused, kept across a restart, a reload and kill -9.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forkdaemon.h"
#include "gtmdn.h"
#include "gtmmodelserver.h"
#include "gtmtrapmethod.h"
#include "qztest.h"
#include "sessionentries.h"
#include "zrotsession.h"

namespace {

// start() waits for this path; stop() and the tests that kill the daemon unlink it, so the next
// wait cannot meet the old daemon's file.
const char* const kSocket = "/usr/QZ/sockets/gtm.socket";

OctetString* str(const std::string& t) { return new OctetString(t.data(), static_cast<unsigned int>(t.size())); }

// An empty label means no label at all: the mask stays 0x3 and the field is left alone. With a
// label it becomes 0x3 | 0x8 = 0xB, and 0x8 is the bit vertices() checks before reading the label.
Entry vertex(const std::string& name, gtmNotification notif, const std::string& label = "") {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNotifId(notif);
    e.setNameBinding(VERTEX_NAME_BINDING);
    e.setValidAttributes(label.empty() ? 0x3 : 0x3 | 0x8);
    e.getRow().vertexEntry.vertexProtocol = 6;
    e.getRow().vertexEntry.vertexName = str(name);
    if (!label.empty()) e.getRow().vertexEntry.label = str(label);
    return e;
}

// dir_ stays the same for the whole test, so each start() with storage finds what the previous
// daemon left. pid_ names the daemon TearDown must stop; a test that ends it by itself has to set
// pid_ back to -1.
class ModelServer : public ::testing::Test {
protected:
    void SetUp() override { dir_ = qztest::makeTempDir("gtmms") + "/gtmdb"; }
    void TearDown() override {
        if (pid_ > 0) {
            int st = qztest::stopProgram(pid_);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << log();
        }
    }
    std::string log() { return qztest::readFile("/usr/QZ/log/gtmms.log"); }
    // Without storage the model keeps no journal, so nothing holds its
    // notifications back.
    void start(int quietMs = 0, bool stored = true) {
        std::string dir = dir_;
        pid_ = gtmtest::forkDaemon("gtmms", [dir, quietMs, stored](std::shared_ptr<void>& keep) -> TMSDispatcherFather* {
            std::shared_ptr<DataStorage> ds;
            if (stored) {
                ds.reset(new DataStorage(dir, nullptr));
                if (ds->open() != 0) _exit(5);
            }
            // The dispatcher gets a bare pointer, so the caller's keep must hold the storage once
            // this lambda returns. With stored false both are null and the dispatcher runs without
            // storage.
            keep = ds;
            TMSDispatcher* disp = new TMSDispatcher(ds.get());
            disp->setQuietFlush(quietMs);
            disp->init();
            // Marks the start-up as done; while this is 0 a flush returns 0 but writes no file, as
            // the last test shows.
            _dadiState = 1;
            return disp;
        });
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << log();
    }
    void stop() {
        int st = qztest::stopProgram(pid_);
        // Cleared before the assertion, so that after a bad exit status TearDown does not try to
        // stop the same process again.
        pid_ = -1;
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << log();
        unlink(kSocket);
    }
    // A constructor returns no code, so a failed connection shows up in GtmGetError(), read right
    // after it.
    std::unique_ptr<TopoMgrSessionAppl> session() {
        std::unique_ptr<TopoMgrSessionAppl> s(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        EXPECT_EQ(0, GtmGetError());
        return s;
    }
    // "name=label" of every vertex the model answers with, sorted.
    std::vector<std::string> vertices(TopoMgrSessionAppl& s) {
        TopoTables t(&s);
        EntryLst result;
        Entry q;
        q.setTableId(vertexTableId);
        q.setNotifId(gtmGet);
        // With no attribute marked valid the query has nothing to match on, so every vertex is
        // answered.
        q.setValidAttributes(0);
        gtmReturnCode rc = t.queryEntry(q, result, gtmQueryTable);
        std::vector<std::string> out;
        // A failed query gives the same empty list as an empty model; the comparisons with
        // expected rows are what tell them apart.
        if (rc != 0) return out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) {
            const vertexEntryType& v = e->getRow().vertexEntry;
            std::string row(v.vertexName->getStrPtr(), v.vertexName->getLen());
            if ((e->getValidAttributes() & 0x8) && v.label != nullptr) row += "=" + std::string(v.label->getStrPtr(), v.label->getLen());
            out.push_back(row);
        }
        // Callers compare whole lists without relying on the model's order, and the binary_search
        // in the kill test needs sorted input.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir_;
    pid_t pid_ = -1;
};

TEST_F(ModelServer, RowsAreAppliedAnsweredAndBackAfterARestartAndAReload) {
    start();
    auto s = session();
    for (const char* n : {"a", "b", "c"}) {
        Entry e = vertex(n, gtmCreate, std::string("label ") + n);
        ASSERT_EQ(0, s->send7603Trap(e));
    }
    Entry avc = vertex("b", gtmAVC, "B");
    ASSERT_EQ(0, s->send7603Trap(avc));
    Entry del = vertex("c", gtmDelete);
    ASSERT_EQ(0, s->send7603Trap(del));
    // Of the three created, b had its label replaced and c was deleted. The same list must come
    // back from the running model, after a restart and after a reload.
    const std::vector<std::string> rows = {"a=label a", "b=B"};
    EXPECT_EQ(rows, vertices(*s));

    // A query that finds nothing is the empty reply, not an error.
    TopoTables t(s.get());
    EntryLst none;
    Entry q = vertex("zz", gtmGet);
    EXPECT_EQ(0, t.queryEntry(q, none, gtmQueryTable));
    EXPECT_EQ(0, none.length());

    // The session is tied to the daemon about to stop; a new one is opened to its successor.
    s.reset();
    stop();
    start();
    s = session();
    EXPECT_EQ(rows, vertices(*s));

    Entry retrieve;
    retrieve.setTableId(allTableId);
    retrieve.setNotifId(gtmRetrieve);
    // The 0 shows that the request was sent, not that the reload worked; the query after it on the
    // same session does that.
    ASSERT_EQ(0, s->send7603Trap(retrieve));
    EXPECT_EQ(rows, vertices(*s));
}

// The model's changes reach a session that subscribed to them, with and
// without a journal, once no one else is listening and then beside
// another session.
TEST_F(ModelServer, ASubscribedSessionHearsEveryChange) {
    // The round without storage comes first and keeps nothing in dir_, so the second round also
    // starts from an empty model.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "with a journal" : "without a journal");
        start(0, stored);
        auto sender = session();
        Entry before = vertex("unheard", gtmCreate, "u");
        ASSERT_EQ(0, sender->send7603Trap(before));
        // The reply shows that the creation has been handled. Without this wait it could be
        // overtaken by the subscription, which travels on another session, and the watcher might
        // hear it.
        vertices(*sender);
        auto watcher = session();
        Entry all = gtmtest::subscription();
        ASSERT_EQ(0, watcher->setNotif(all));
        vertices(*watcher);  // the subscription is in
        Entry made = vertex("heard", gtmCreate, "h");
        ASSERT_EQ(0, sender->send7603Trap(made));
        Entry changed = vertex("heard", gtmAVC, "H");
        ASSERT_EQ(0, sender->send7603Trap(changed));
        Entry gone = vertex("unheard", gtmDelete);
        ASSERT_EQ(0, sender->send7603Trap(gone));
        std::vector<std::string> got;
        // The three changes may arrive in one list or in several, so got collects across polls
        // until it has three or the time runs out.
        qztest::eventually([&] {
            EntryLst* in = nullptr;
            if (watcher->recvNotif(in) == 0 && in != nullptr) {
                in->reset();
                for (Entry* e; (e = (*in)++) != nullptr;) {
                    const vertexEntryType& v = e->getRow().vertexEntry;
                    std::string row = std::to_string(e->getNotifId()) + " ";
                    if (v.vertexName != nullptr) row += std::string(v.vertexName->getStrPtr(), v.vertexName->getLen());
                    if ((e->getValidAttributes() & 0x8) && v.label != nullptr)
                        row += "=" + std::string(v.label->getStrPtr(), v.label->getLen());
                    got.push_back(row);
                }
                // Frees the entries, and the delete below frees the list itself; the rows in got
                // are copies and remain.
                in->freeUp();
            }
            delete in;
            return got.size() >= 3;
        }, 20000);
        const std::vector<std::string> want = {std::to_string(gtmCreate) + " heard=h", std::to_string(gtmAVC) + " heard=H",
                                               std::to_string(gtmDelete) + " unheard"};
        // Not sorted, unlike vertices(): the changes must also arrive in the order they were made.
        EXPECT_EQ(want, got);
        watcher.reset();
        sender.reset();
        stop();
    }
}

// What an application may not do changes nothing and leaves no one
// waiting.
TEST_F(ModelServer, InvalidOperationsAreRefusedAndChangeNothing) {
    start();
    auto s = session();
    Entry e = vertex("kept", gtmCreate);
    ASSERT_EQ(0, s->send7603Trap(e));
    Entry subDelete;
    subDelete.setTableId(trapGenerationId);
    subDelete.setNotifId(gtmDelete);
    // An update gets no answer of its own, so even a refused one returns 0 here. The refusal shows
    // in the unchanged rows below, while a refused query does return its code.
    ASSERT_EQ(0, s->send7603Trap(subDelete));
    Entry setArc;
    setArc.setTableId(arcTableId);
    setArc.setNotifId(gtmSet);
    ASSERT_EQ(0, s->send7603Trap(setArc));
    // Also proves that the session still gets answers after both refusals.
    EXPECT_EQ((std::vector<std::string>{"kept"}), vertices(*s));
    TopoTables t(s.get());
    EntryLst result;
    Entry q;
    q.setTableId(trapGenerationId);
    q.setNotifId(gtmGet);
    EXPECT_EQ(gtmCode(GTM_INVALID_OPERATION), t.queryEntry(q, result, gtmQueryTable));
}

// Every update an application saw answered for (a later query's reply)
// is there after the daemon is killed outright and started again.
TEST_F(ModelServer, KillNineDuringAStreamLosesNoAcknowledgedUpdate) {
    start();
    auto s = session();
    std::vector<std::string> sent;
    for (int i = 0; i < 300; i++) {
        std::string n = "v" + std::to_string(1000 + i);
        Entry e = vertex(n, gtmCreate);
        ASSERT_EQ(0, s->send7603Trap(e));
        sent.push_back(n);
    }
    // This reply acknowledges all 300 creations, since they went before it on the same session;
    // the check after the restart rests on it.
    ASSERT_EQ(sent.size(), vertices(*s).size());
    // More that no answer acknowledged: they may or may not be kept.
    for (int i = 0; i < 50; i++) {
        Entry e = vertex("late" + std::to_string(i), gtmCreate);
        s->send7603Trap(e);
    }
    // SIGKILL cannot be caught, so the daemon has no chance to write anything on its way out.
    ASSERT_EQ(0, kill(pid_, SIGKILL));
    int st;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    s.reset();
    unlink(kSocket);
    start();
    s = session();
    std::vector<std::string> got = vertices(*s);
    // Looks up each acknowledged name instead of comparing lists, because from 0 to 50 of the late
    // ones may be there too.
    for (const std::string& n : sent) EXPECT_TRUE(std::binary_search(got.begin(), got.end(), n)) << n;
}

TEST_F(ModelServer, AQuietModelIsFlushedAndTheJournalEmptied) {
    start(100);
    auto s = session();
    for (const char* n : {"x", "y"}) {
        Entry e = vertex(n, gtmCreate);
        ASSERT_EQ(0, s->send7603Trap(e));
    }
    ASSERT_EQ((std::vector<std::string>{"x", "y"}), vertices(*s));
    // Never opened in this process; it just supplies the paths of the daemon's two files.
    DataStorage probe(dir_, nullptr);
    // Both halves are needed: an empty journal proves a flush only if the rows have reached the
    // data file.
    EXPECT_TRUE(qztest::eventually([&] {
        return qztest::readFile(probe.journalPath()).empty() && !qztest::readFile(probe.dataPath()).empty();
    }, 20000)) << log();
    // The file alone brings them back.
    ASSERT_EQ(0, kill(pid_, SIGKILL));
    int st;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    s.reset();
    unlink(kSocket);
    // With the journal gone, x and y can come back from the data file alone.
    unlink(probe.journalPath().c_str());
    start();
    s = session();
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), vertices(*s));
}

// Until the start-up is done a flush writes nothing: the saved model stays
// whole whatever the model holds; after it, the same flush writes.
TEST_F(ModelServer, AFlushBeforeTheStartUpIsDoneWritesNothing) {
    // Runs in a child because it changes _dadiState and the model of its own process, which would
    // otherwise leak into later tests. Each exit status from 10 to 16 names the step that failed.
    pid_t child = fork();
    if (child == 0) {
        DataStorage ds(dir_, nullptr);
        if (ds.open() != 0) _exit(10);
        EntryLst saved;
        saved.append(new Entry(vertex("saved", gtmCreate)));
        if (ds.dataWrite(saved) != 0) _exit(11);
        const std::string before = qztest::readFile(ds.dataPath());
        _dadiState = 0;
        TMSDispatcher disp(&ds);
        disp.init();
        Entry other = vertex("other", gtmCreate);
        // Applies the change directly, without a session, so the model now holds a row that the
        // saved file lacks.
        if (TrapToMethod(other) != 0) _exit(12);
        // The flush reports 0 even when it writes nothing, so the file's bytes have to be compared
        // as well.
        if (disp.flush() != 0) _exit(13);
        if (qztest::readFile(ds.dataPath()) != before) _exit(14);
        _dadiState = 1;
        if (disp.flush() != 0) _exit(15);
        const std::string after = qztest::readFile(ds.dataPath());
        // A changed file is not enough: the name of the new row must be found in it.
        _exit(after != before && after.find("other") != std::string::npos ? 0 : 16);
    }
    int st = 0;
    ASSERT_EQ(child, waitpid(child, &st, 0));
    EXPECT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(0, WEXITSTATUS(st));
}

}  // namespace
