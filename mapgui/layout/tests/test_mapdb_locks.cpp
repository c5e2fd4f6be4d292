// Map database locks between real processes: one writer per map, readers
// beside it, a killed writer's lock gone (also one killed inside a batch,
// after which a second program opens the map read-only and reads what was
// stored before), creators racing for one name or
// for different names, and lock queries that keep the asker's own locks.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "layout/MapDbBatch.h"
#include "test_mapdb_fixture.h"

using namespace mapdbtest;

namespace {

// Another process of the test: runs setup, reports its result (one byte),
// waits for the go, then exits with what finish returns.
class Peer {
public:
    Peer(std::function<int()> setup, std::function<int()> finish = nullptr) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            char r = static_cast<char>(setup());
            if (write(up[1], &r, 1) != 1) _exit(99);
            char go;
            if (read(down[0], &go, 1) != 1) _exit(98);
            _exit(finish ? finish() : r);
        }
        close(up[1]);
        close(down[0]);
        from_ = up[0];
        to_ = down[1];
    }
    ~Peer() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (from_ >= 0) close(from_);
        if (to_ >= 0) close(to_);
    }
    // What setup returned; -1 when the peer died first.
    int ready() {
        char r;
        return read(from_, &r, 1) == 1 ? r : -1;
    }
    // Lets it finish; its exit status, or -1.
    int finish() { return go() ? reap() : -1; }
    bool go() {
        char g = 'g';
        return write(to_, &g, 1) == 1;
    }
    // Its exit status once it has ended: false while it runs.
    bool ended(int* status) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        reaped_ = true;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
    }
    int reap() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int from_ = -1;
    int to_ = -1;
    bool reaped_ = false;
};

// Holds the map open for writing until told to go.
int holdForWriting(const char* name) {
    mapinfo* m = openMapNoLoad(name);
    return m ? 0 : 100 + _QZwMapDBError;
}

class Locks : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        mapinfo* m = createMap("shared", nullptr);
        ASSERT_NE(nullptr, m) << mapDbErrorText();
        done(m);
    }

    // The shared map open for writing, holding symbol 7 ("before"), stored
    // before whatever the test does next; null (with the failure) when the
    // open or the store fails.
    mapinfo* openWithSymbolBefore() {
        mapinfo* w = openMapNoLoad("shared");
        if (!w) {
            ADD_FAILURE() << "open: " << mapDbErrorText();
            return nullptr;
        }
        syminfo* first = newIconSymInfo(7, "before", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
        const int rc = storeSymInfo(w, first);
        freeSymInfo(first);
        if (rc != 0) {
            ADD_FAILURE() << "store: " << rc;
            return nullptr;
        }
        return w;
    }
};

TEST_F(Locks, ASecondWriterGetsCode6ThenOpensReadOnly) {
    Peer writer([] { return holdForWriting("shared"); });
    ASSERT_EQ(0, writer.ready());
    EXPECT_EQ(writer.pid(), mapLockHolder("shared", nullptr));
    int before = openFds();
    EXPECT_EQ(nullptr, openMapNoLoad("shared"));
    EXPECT_EQ(mapDbLocked, _QZwMapDBError);
    EXPECT_STREQ("Map currently open for writing by another user.", mapDbErrorText());
    EXPECT_EQ(before, openFds()) << "no file left open";
    mapinfo* m = openMap("shared", 0);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(mapInfoReadOnly, m->state & 0xffff);
    done(m);
    EXPECT_EQ(0, writer.finish());
    EXPECT_EQ(0, mapLockHolder("shared", nullptr));
}

TEST_F(Locks, AReaderSeesWhatTheWriterStores) {
    Peer writer(
        [] {
            mapinfo* m = openMapNoLoad("shared");
            if (!m) return 1;
            syminfo* y = newIconSymInfo(42, "written", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
            int rc = storeSymInfo(m, y);
            freeSymInfo(y);
            // Stays open: the reader reads beside the writer.
            return rc == 0 ? 0 : 2;
        },
        [] { return 0; });
    mapinfo* r = openMap("shared", 1);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(0, writer.ready());
    syminfo* list = listSymInfo(r);
    ASSERT_NE(nullptr, list);
    EXPECT_STREQ("written", list->label);
    freeSymInfoList(list);
    freeSymInfoList(r->symbols);
    done(r);
    EXPECT_EQ(0, writer.finish());
}

TEST_F(Locks, AKilledWritersLockIsGone) {
    Peer writer([] { return holdForWriting("shared"); });
    ASSERT_EQ(0, writer.ready());
    EXPECT_EQ(nullptr, openMapNoLoad("shared"));
    kill(writer.pid(), SIGKILL);
    writer.reap();
    mapinfo* m = openMapNoLoad("shared");
    ASSERT_NE(nullptr, m) << mapDbErrorText();
    done(m);
}

TEST_F(Locks, OfTwoCreatorsOfOneNameExactlyOneGetsCode1) {
    for (int round = 0; round < 6; ++round) {
        std::string name = "race" + std::to_string(round);
        int gate[2];
        ASSERT_EQ(0, pipe(gate));
        auto create = [&] {
            char go;
            close(gate[1]);
            if (read(gate[0], &go, 1) != 1) return 90;
            mapinfo* m = createMap(name.c_str(), nullptr);
            return m ? 0 : _QZwMapDBError;
        };
        Peer a(create, [] { return 0; });
        Peer b(create, [] { return 0; });
        close(gate[0]);
        // Both let go at once.
        ASSERT_EQ(2, write(gate[1], "gg", 2));
        close(gate[1]);
        std::vector<int> results = {a.ready(), b.ready()};
        std::sort(results.begin(), results.end());
        EXPECT_EQ((std::vector<int>{0, mapDbExists}), results) << name;
        EXPECT_EQ(0, a.finish());
        EXPECT_EQ(0, b.finish());
        mapinfo* m = openMap(name.c_str(), 0);
        ASSERT_NE(nullptr, m) << name << ": " << mapDbErrorText();
        EXPECT_EQ(0u, m->state & 0xffff) << "open for writing";
        done(m);
    }
}

TEST_F(Locks, CreatorsOfDifferentMapsAllEndInTheList) {
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 4; ++i) {
        std::string name = "map" + std::to_string(i);
        peers.emplace_back(new Peer([name, &gate] {
            char go;
            close(gate[1]);
            if (read(gate[0], &go, 1) != 1) return 90;
            mapinfo* m = createMap(name.c_str(), nullptr);
            return m ? 0 : _QZwMapDBError;
        }));
    }
    close(gate[0]);
    ASSERT_EQ(4, write(gate[1], "gggg", 4));
    close(gate[1]);
    for (auto& p : peers) EXPECT_EQ(0, p->ready());
    for (auto& p : peers) EXPECT_EQ(0, p->finish());
    mapinfo* list = listMaps(nullptr);
    std::vector<std::string> names;
    for (mapinfo* m = list; m; m = m->next) names.push_back(m->name);
    freeMapInfoList(list);
    EXPECT_EQ((std::vector<std::string>{"map0", "map1", "map2", "map3", "shared"}), names);
}

TEST_F(Locks, AHolderAskingForItsOwnLockKeepsIt) {
    mapinfo* m = openMapNoLoad("shared");
    ASSERT_NE(nullptr, m);
    // Its own lock is no conflict...
    EXPECT_EQ(0, mapLockHolder("shared", nullptr));
    EXPECT_EQ(0, mapLockHolder("shared", nullptr));
    // ...nor is a second write open of its own map granted.
    EXPECT_EQ(nullptr, openMapNoLoad("shared"));
    EXPECT_EQ(mapDbLocked, _QZwMapDBError);
    // And after all that, another process is still kept out.
    pid_t me = getpid();
    Peer other([me] {
        if (openMapNoLoad("shared") || _QZwMapDBError != mapDbLocked) return 1;
        return mapLockHolder("shared", nullptr) == me ? 0 : 2;
    });
    EXPECT_EQ(0, other.ready());
    other.finish();

    // The global list's lock the same way.
    int token = _QZ_lock_dbm_db(m->db->mapList, 0);
    ASSERT_GE(token, 0);
    EXPECT_EQ(0, mapListLockHolder());
    Peer asker([me] { return mapListLockHolder() == me ? 0 : 1; });
    EXPECT_EQ(0, asker.ready());
    asker.finish();
    _QZ_unlock_dbm_db(m->db->mapList, token);
    Peer later([] { return mapListLockHolder() == 0 ? 0 : 1; });
    EXPECT_EQ(0, later.ready());
    later.finish();
    done(m);
}

int countSymbols(mapinfo* m, unsigned int id) {
    syminfo* list = listSymInfo(m);
    int n = 0;
    for (syminfo* y = list; y; y = y->next) n += y->symbolId == id;
    freeSymInfoList(list);
    return n;
}

// Frees the records an open loaded into the map's record.
void dropLoaded(mapinfo* m) {
    freeSymInfoList(m->symbols);
    m->symbols = nullptr;
    freeObjInfoList(m->objects);
    m->objects = nullptr;
    freeSubmapInfoList(m->submaps);
    m->submaps = nullptr;
}

int countSnapshots(mapinfo* m) {
    mapinfo* list = listSnapshots(m);
    int n = 0;
    for (mapinfo* s = list; s; s = s->next) ++n;
    freeMapInfoList(list);
    return n;
}

// A reader that opened the map before it was renamed works on through the
// files it holds: what was there, what the writer stores after the rename,
// the snapshots, and the writer's lock, which moved with the map.
TEST_F(Locks, AReaderKeepsWorkingOnARenamedMap) {
    mapinfo* w = openMapNoLoad("shared");
    ASSERT_NE(nullptr, w) << mapDbErrorText();
    syminfo* before = newIconSymInfo(1, "before", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
    ASSERT_EQ(0, storeSymInfo(w, before));
    freeSymInfo(before);
    mapinfo* snap = createSnapshot(w, "one", nullptr);
    ASSERT_NE(nullptr, snap) << mapDbErrorText();
    done(snap);

    static mapinfo* r = nullptr;
    pid_t writer = getpid();
    struct Check {
        const char* what;
        std::function<bool()> holds;
    };
    static std::vector<Check> checks;
    checks = {
        {"the record before the rename", [] { return countSymbols(r, 1) == 1; }},
        {"the record stored after it", [] { return countSymbols(r, 2) == 1; }},
        {"the snapshot list", [] { return countSnapshots(r) == 1; }},
        {"loading every record", [] {
             if (loadMapRecords(r) != 1) return false;
             int n = 0;
             for (syminfo* y = r->symbols; y; y = y->next) ++n;
             dropLoaded(r);
             return n == 2;
         }},
        {"the writer's lock under the new name", [writer] { return mapLockHolder("moved", nullptr) == writer; }},
        {"no map of the old name", [] {
             mapinfo* old = lookupMapInfo(r, "shared");
             freeMapInfo(old);
             return old == nullptr;
         }},
    };
    Peer reader(
        [] {
            r = openMap("shared", 1);
            if (!r) return 100 + _QZwMapDBError;
            dropLoaded(r);
            return (r->state & mapInfoReadOnly) ? 0 : 99;
        },
        [] {
            for (size_t i = 0; i < checks.size(); ++i)
                if (!checks[i].holds()) return static_cast<int>(i) + 1;
            done(r);
            return 0;
        });
    ASSERT_EQ(0, reader.ready());

    ASSERT_EQ(0, renameMap(w, "moved")) << mapDbErrorText();
    syminfo* after = newIconSymInfo(2, "after", 1, 1, 2, 2, 1, "T", 1, nullptr, 5, 6, 1);
    ASSERT_EQ(0, storeSymInfo(w, after));
    freeSymInfo(after);

    int failed = reader.finish();
    EXPECT_EQ(0, failed) << (failed > 0 && failed <= static_cast<int>(checks.size()) ? checks[failed - 1].what : "");
    done(w);
    checks.clear();
}

// The records of a request written under one lock of each file: the files
// hold exactly the bytes the same records written one by one leave, and a
// reader that has the map open finds them once the batch has ended, also a
// record replaced by one of the same size (which leaves the file's size
// as it was: only the write's stamp tells).
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same stores, removals and replacements, in one order.
int writeRecords(mapinfo* m) {
    for (unsigned id = 1; id <= 40; ++id) {
        std::string label = "node" + std::to_string(id);
        syminfo* y = newIconSymInfo(id, label.c_str(), 100 + id, 1, 2, 2, 1, "Computer:Router", 1, nullptr,
                                    static_cast<int>(id), 7, 1);
        objinfo* o = newObjInfo(100 + id, id % 3 ? nullptr : "commented");
        int rc = storeSymInfo(m, y) | storeObjInfo(m, o);
        freeSymInfo(y);
        freeObjInfo(o);
        if (rc != 0) return 1;
    }
    for (unsigned id = 5; id <= 40; id += 5)
        if (deleteSymInfo(m, id) != 0 || deleteObjInfo(m, 100 + id) != 0) return 2;
    syminfo* again = newIconSymInfo(3, "node3!", 103, 1, 2, 4, 1, "Computer:Router", 1, nullptr, 3, 7, 1);
    int rc = storeSymInfo(m, again);
    freeSymInfo(again);
    return rc == 0 ? 0 : 3;
}

}  // namespace

TEST_F(Locks, ABatchWritesTheBytesOfSingleWritesAndAReaderSeesItWhole) {
    mapinfo* single = createMap("single", nullptr);
    mapinfo* batched = createMap("batched", nullptr);
    ASSERT_NE(nullptr, single);
    ASSERT_NE(nullptr, batched);
    ASSERT_EQ(0, writeRecords(single));
    {
        MapDbBatch batch(batched);
        EXPECT_TRUE(batch.held());
        ASSERT_EQ(0, writeRecords(batched));
    }
    for (const char* file : {"syminfo.pag", "objinfo.pag", "submapinfo.pag"}) {
        std::string one = fileBytes(mapDir("single") + "/current/" + file);
        EXPECT_FALSE(one.empty()) << file;
        EXPECT_TRUE(one == fileBytes(mapDir("batched") + "/current/" + file)) << file << " differs";
    }
    done(single);
    done(batched);

    // A reader beside the writer, its handles open (and the files seen)
    // before the writer's batch.
    mapinfo* w = openWithSymbolBefore();
    ASSERT_NE(nullptr, w);
    static mapinfo* kept = nullptr;
    Peer reader(
        [] {
            kept = openMap("shared", 1);
            return kept && kept->symbols && strcmp(kept->symbols->label, "before") == 0 ? 0 : 1;
        },
        [] {
            // Through the handles it read "before" with.
            syminfo* seen = listSymInfo(kept);
            bool whole = seen && strcmp(seen->label, "after!") == 0 && !seen->next;
            freeSymInfoList(seen);
            return whole ? 0 : 2;
        });
    ASSERT_EQ(0, reader.ready());
    {
        MapDbBatch batch(w);
        syminfo* second = newIconSymInfo(7, "after!", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
        ASSERT_EQ(0, storeSymInfo(w, second));
        freeSymInfo(second);
    }
    EXPECT_EQ(0, reader.finish());
    done(w);
}

// A batch as long as a request of many thousand records lets a reader that
// waits for one of its files in between, and the reader finds the records the
// batch wrote before it came.
TEST_F(Locks, ALongBatchLetsAWaitingReaderInWithTheWritesSoFar) {
    mapinfo* w = openWithSymbolBefore();
    ASSERT_NE(nullptr, w);
    static mapinfo* kept = nullptr;
    Peer reader([] { return (kept = openMap("shared", 1)) != nullptr ? 0 : 1; },
                [] {
                    syminfo* seen = listSymInfo(kept);
                    bool found = false;
                    for (syminfo* y = seen; y != nullptr; y = y->next)
                        found = found || (y->symbolId == 7 && strcmp(y->label, "during") == 0);
                    freeSymInfoList(seen);
                    return found ? 0 : 2;
                });
    ASSERT_EQ(0, reader.ready());
    int status = -1;
    bool ended = false;
    {
        MapDbBatch batch(w);
        ASSERT_TRUE(batch.held());
        syminfo* during = newIconSymInfo(7, "during", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
        ASSERT_EQ(0, storeSymInfo(w, during));
        freeSymInfo(during);
        ASSERT_TRUE(reader.go());
        // The request's work goes on, a record at a time, until the reader
        // is through; the limit only keeps a batch that never lets go from
        // holding the test for ever.
        syminfo* work = newIconSymInfo(8, "work", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
        auto start = std::chrono::steady_clock::now();
        while (!(ended = reader.ended(&status)) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            batch.yield();
            ASSERT_EQ(0, storeSymInfo(w, work));
        }
        freeSymInfo(work);
    }
    EXPECT_TRUE(ended) << "the reader waited for the whole batch";
    if (!ended) status = reader.reap();
    EXPECT_EQ(0, status);
    done(w);
}

// The map program holds a map and is killed inside a batch of many symbols
// (its record files longer than gdbm's blocks then); a second map program
// opens the map read-only and reads the symbol stored before, and so does a
// reader that had the map open before the batch.
TEST_F(Locks, AMapWhoseWriterWasKilledInsideABatchOpensReadOnlyWithWhatWasStoredBefore) {
    mapinfo* w = openWithSymbolBefore();
    ASSERT_NE(nullptr, w);
    done(w);
    mapinfo* kept = openMap("shared", 1);
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, kept->symbols);

    Peer writer([] {
        mapinfo* m = openMapNoLoad("shared");
        if (!m) return 1;
        auto* batch = new MapDbBatch(m);  // never ended: the kill comes inside it
        if (!batch->held()) return 2;
        for (int i = 0; i < 3000; ++i) {
            syminfo* y = newIconSymInfo(100 + i, "in the batch", 1, 1, 2, 2, 1, "T", 1, nullptr, 3, 4, 1);
            const int rc = storeSymInfo(m, y);
            freeSymInfo(y);
            if (rc != 0) return 3;
        }
        return 0;
    });
    ASSERT_EQ(0, writer.ready());
    ASSERT_EQ(0, kill(writer.pid(), SIGKILL));
    EXPECT_EQ(-1, writer.reap());

    auto hasBefore = [](syminfo* list) {
        bool found = false;
        for (syminfo* y = list; y != nullptr; y = y->next)
            found = found || (y->symbolId == 7 && strcmp(y->label, "before") == 0);
        return found;
    };
    mapinfo* second = openMap("shared", 1);
    ASSERT_NE(nullptr, second) << mapDbErrorText();
    EXPECT_EQ(mapInfoReadOnly, second->state & 0xffff);
    EXPECT_TRUE(hasBefore(second->symbols));
    freeSymInfoList(second->symbols);
    done(second);
    syminfo* seen = listSymInfo(kept);
    EXPECT_TRUE(hasBefore(seen));
    freeSymInfoList(seen);
    freeSymInfoList(kept->symbols);
    done(kept);
}

}  // namespace
