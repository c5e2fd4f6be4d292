// The model's data-storage file and journal: the model written and loaded
// back, updates that only reached the journal replayed after a crash, files
// damaged in the ways a crash, a disk or a hand make them, a write that
// fails beside the old file, the lock, and the modes of what is made.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gtmdatastorage.h"
#include "gtmentryconsole.h"
#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "qztest.h"

namespace {

OctetString* str(const std::string& t) { return new OctetString(t.data(), static_cast<unsigned int>(t.size())); }

Entry* vertexTrap(const std::string& name, gtmNotification notif, const std::string& label = "") {
    Entry* e = new Entry();
    e->setTableId(vertexTableId);
    e->setNotifId(notif);
    e->setNameBinding(VERTEX_NAME_BINDING);
    e->setValidAttributes(label.empty() ? 0x3 : 0x3 | 0x8);
    e->getRow().vertexEntry.vertexProtocol = 6;
    e->getRow().vertexEntry.vertexName = str(name);
    if (!label.empty()) e->getRow().vertexEntry.label = str(label);
    return e;
}

Entry* graphTrap(const std::string& name) {
    Entry* e = new Entry();
    e->setTableId(graphTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(GRAPH_NAME_BINDING);
    e->setValidAttributes(0x3 | 0x800);
    e->getRow().graphEntry.graphProtocol = str("1.3");
    e->getRow().graphEntry.graphName = str(name);
    e->getRow().graphEntry.label = str("label of " + name);
    return e;
}

Entry* connTrap(const std::string& vertex, long index) {
    Entry* e = new Entry();
    e->setTableId(simpleConnTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(SIMPLE_CONN_VERTEX_NAME_BINDING);
    e->setValidAttributes(0x7);
    e->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
    e->getRow().simpleConnectionEntry.localEndpointName = str(vertex);
    e->getRow().simpleConnectionEntry.simpleConnIndexId = index;
    return e;
}

Entry* arcTrap(const std::string& a, const std::string& graph) {
    Entry* e = new Entry();
    e->setTableId(arcTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(ARC_VERTEX_GRAPH_NAME_BINDING);
    e->setValidAttributes(0x1F | 0x40);
    arcEntryType& r = e->getRow().arcEntry;
    r.aEndpointProtocol.vertex = 6;
    r.aEndpointName = str(a);
    r.zEndpointProtocol.graph = str("1.3");
    r.zEndpointName = str(graph);
    r.arcIndexId = 1;
    r.label = str(a + "-" + graph);
    return e;
}

// Every row of the model as the console prints it.
std::string modelText() {
    EntryLst* rows = new EntryLst;
    EXPECT_EQ(0, modelRows(*rows));
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    rows->reset();
    for (Entry* e; (e = (*rows)++) != nullptr;) EntryConsole::print(*e, f);
    fclose(f);
    std::string out(buf, len);
    free(buf);
    CleanEntryLst(rows);
    return out;
}

class DataStorageTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = qztest::makeTempDir("gtmds") + "/gtmdb"; }
    void TearDown() override { _rootName.removeSubtree(); }

    // Applies an update as the manager does: journaled, then applied.
    void update(DataStorage& ds, Entry* e) {
        std::unique_ptr<Entry> owned(e);
        ASSERT_EQ(0, ds.journalAppend(*e));
        ASSERT_EQ(0, TrapToMethod(*e));
    }
    void build(DataStorage& ds) {
        for (const char* n : {"r1", "r2", "r3"}) update(ds, vertexTrap(n, gtmCreate, std::string("label ") + n));
        update(ds, graphTrap("campus"));
        update(ds, connTrap("r1", 4));
        update(ds, arcTrap("r2", "campus"));
    }
    std::string dir_;
};

TEST_F(DataStorageTest, TheModelWrittenComesBackWholeAfterTheTreeWent) {
    std::string before;
    {
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        build(ds);
        before = modelText();
        ASSERT_NE(std::string::npos, before.find("label r3"));
        ASSERT_NE(std::string::npos, before.find("r2-campus"));
        ASSERT_EQ(0, flushDb(ds));
        EXPECT_EQ(0, ds.journalBytes()) << "a flush folds the journal in";
        EXPECT_EQ(0, ds.journalRecords());
    }
    _rootName.removeSubtree();
    ASSERT_EQ("", modelText());
    DataStorage ds(dir_, nullptr);
    ASSERT_EQ(0, ds.open());
    ASSERT_EQ(0, retrieveDb(ds));
    EXPECT_EQ(before, modelText());

    struct stat st;
    ASSERT_EQ(0, stat(dir_.c_str(), &st));
    EXPECT_EQ(02770u, st.st_mode & 07777u);
    for (const std::string& f : {ds.dataPath(), ds.journalPath()}) {
        ASSERT_EQ(0, stat(f.c_str(), &st)) << f;
        EXPECT_EQ(0660u, st.st_mode & 07777u) << f;
    }
}

TEST_F(DataStorageTest, UpdatesOnlyJournaledAreReplayedInOrderAfterACrash) {
    std::string before;
    {
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        update(ds, vertexTrap("r0", gtmCreate));
        ASSERT_EQ(0, flushDb(ds));
        build(ds);
        update(ds, vertexTrap("r1", gtmAVC, "renamed"));
        update(ds, vertexTrap("r0", gtmDelete));
        before = modelText();
        EXPECT_EQ(8, ds.journalRecords());
        // No flush: the process ends as under kill -9.
    }
    _rootName.removeSubtree();
    DataStorage ds(dir_, nullptr);
    ASSERT_EQ(0, ds.open());
    ASSERT_EQ(0, retrieveDb(ds));
    EXPECT_EQ(before, modelText());
    EXPECT_EQ(std::string::npos, before.find("label r1"));
    EXPECT_NE(std::string::npos, before.find("renamed"));
    EXPECT_EQ(0, ds.journalBytes()) << "the replayed journal is folded into the file";

    // And again from the folded file alone.
    _rootName.removeSubtree();
    ASSERT_EQ(0, retrieveDb(ds));
    EXPECT_EQ(before, modelText());
}

// A file of good records with damage at its end or in its middle: what
// can be trusted is loaded, the rest is not taken for rows.
TEST_F(DataStorageTest, ADamagedFileLoadsWhatItCan) {
    std::string good;
    {
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        for (const char* n : {"a", "b", "c"}) update(ds, vertexTrap(n, gtmCreate));
        ASSERT_EQ(0, flushDb(ds));
        good = qztest::readFile(ds.dataPath());
    }
    ASSERT_FALSE(good.empty());
    // The length of the first record, from its header's size word.
    auto word = [](const std::string& s, size_t at) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
    };
    size_t first = word(good, 8);
    ASSERT_LT(first, good.size());
    std::string oneRecord = good.substr(0, first);
    std::string header = std::string("\0\0\0\0\0\0\0\2", 8);
    // A record whose header is sound but whose entry does not decode.
    std::string undecodable = header + std::string("\0\0\0\x14", 4) + std::string(8, '\xff');
    struct Case {
        const char* what;
        std::string bytes;
        int vertices;  // rows loaded
        bool stopped;  // the reader reported the damage
    } cases[] = {
        {"an empty file", "", 0, false},
        {"the last record cut short", good.substr(0, good.size() - 5), 2, true},
        {"a cut inside the last header", good + oneRecord.substr(0, 7), 3, true},
        {"a size past the largest buffer", oneRecord + header + std::string("\x7f\xff\xff\xff", 4) + good, 1, true},
        {"a size below the header", oneRecord + header + std::string("\0\0\0\x08", 4) + good, 1, true},
        {"garbage after the rows", good + std::string(40, 'x'), 3, true},
        {"a record that does not decode, then good ones", undecodable + good, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _rootName.removeSubtree();
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        qztest::writeFile(ds.dataPath(), c.bytes, 0660);
        EntryLst read;
        int rc = ds.dataRetrieve(false, read);
        EXPECT_EQ(c.stopped, rc != 0) << std::hex << rc;
        EXPECT_EQ(c.vertices, read.length());
        read.freeUp();
        retrieveDb(ds);
        std::string text = modelText();
        int rows = 0;
        for (size_t at = 0; (at = text.find("vertexName", at)) != std::string::npos; ++at) rows++;
        EXPECT_EQ(c.vertices, rows);
        // What was loaded is written back whole: the damage is gone.
        EntryLst again;
        EXPECT_EQ(0, ds.dataRetrieve(false, again));
        EXPECT_EQ(c.vertices, again.length());
        again.freeUp();
    }
}

// A file larger than the reader's buffer, whose records straddle its
// refills: the records read are those written, in order, whole or cut at
// the end alike.
TEST_F(DataStorageTest, RecordsAcrossTheReadersRefillsReadBackAsWritten) {
    auto text = [](Entry& e) {
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        EntryConsole::print(e, f);
        fclose(f);
        std::string out(buf, len);
        free(buf);
        return out;
    };
    std::string good;
    std::vector<std::string> written;
    {
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        // Labels of many lengths move the records' ends across the buffer.
        for (int i = 0; i < 3000; ++i)
            update(ds, vertexTrap("vertex-" + std::to_string(i), gtmCreate, std::string(1 + i % 97, 'l')));
        EntryLst* rows = new EntryLst;
        ASSERT_EQ(0, modelRows(*rows));
        ASSERT_EQ(0, ds.dataWrite(*rows));
        rows->reset();
        for (Entry* e; (e = (*rows)++) != nullptr;) written.push_back(text(*e));
        CleanEntryLst(rows);
        good = qztest::readFile(ds.dataPath());
    }
    ASSERT_EQ(3000u, written.size());
    ASSERT_GT(good.size(), 3u * 64 * 1024);
    struct Case {
        const char* what;
        std::string bytes;
        bool stopped;
        size_t records;
    } cases[] = {
        {"the whole file", good, false, 3000},
        {"the last record cut short", good.substr(0, good.size() - 5), true, 2999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStorage ds(dir_, nullptr);
        ASSERT_EQ(0, ds.open());
        qztest::writeFile(ds.dataPath(), c.bytes, 0660);
        std::vector<std::string> want(written.begin(), written.begin() + static_cast<long>(c.records));
        EntryLst listed;
        int rc = ds.dataRetrieve(false, listed);
        std::vector<std::string> read;
        listed.reset();
        for (Entry* e; (e = listed++) != nullptr;) read.push_back(text(*e));
        listed.freeUp();
        EXPECT_EQ(c.stopped, rc != 0);
        EXPECT_TRUE(want == read) << "the records read are not those written";
    }
}

// The new file cannot be made: the flush fails and the old file, with the
// journal that completes it, stays as it was.
TEST_F(DataStorageTest, AFailedFlushLeavesTheOldFileAndTheJournal) {
    DataStorage ds(dir_, nullptr);
    ASSERT_EQ(0, ds.open());
    update(ds, vertexTrap("kept", gtmCreate));
    ASSERT_EQ(0, flushDb(ds));
    update(ds, vertexTrap("journaled", gtmCreate));
    std::string file = qztest::readFile(ds.dataPath());
    long journal = ds.journalBytes();
    ASSERT_GT(journal, 0);
    // A file may grow to no byte: the new one's first write fails.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const struct rlimit none {0, saved.rlim_max};
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
    const int rc = flushDb(ds);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(0, rc);
    EXPECT_EQ(file, qztest::readFile(ds.dataPath()));
    EXPECT_EQ(journal, ds.journalBytes());
    std::string before = modelText();
    _rootName.removeSubtree();
    ASSERT_EQ(0, retrieveDb(ds));
    EXPECT_EQ(before, modelText());
}

TEST_F(DataStorageTest, ASecondProcessIsRefusedAtOnce) {
    DataStorage ds(dir_, nullptr);
    ASSERT_EQ(0, ds.open());
    pid_t child = fork();
    if (child == 0) {
        DataStorage other(dir_, nullptr);
        _exit(other.open() == static_cast<int>(DS_FILE_ERROR) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ds.close();
    DataStorage after(dir_, nullptr);
    EXPECT_EQ(0, after.open());
}

TEST_F(DataStorageTest, ALinkInPlaceOfTheJournalIsNotFollowed) {
    ASSERT_EQ(0, mkdir(dir_.c_str(), 02770));
    std::string target = dir_ + "/elsewhere";
    qztest::writeFile(target, "keep", 0600);
    ASSERT_EQ(0, symlink(target.c_str(), (dir_ + "/gtmdb.data.journal").c_str()));
    DataStorage ds(dir_, nullptr);
    EXPECT_EQ(static_cast<int>(DS_FILE_ERROR), ds.open());
    EXPECT_EQ("keep", qztest::readFile(target));
}

}  // namespace
