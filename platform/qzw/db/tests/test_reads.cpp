// Spans of reads: the look-ups of a span take the database's read lock once
// where each took its own, those the library's memory answers take none, a
// write inside a span starts from the last commit, a long span still comes
// to see what other processes commit, and the end of the span lets go of
// the snapshot. The locks are counted through SQLite's own hook for its
// system calls.
#include <fcntl.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdarg>
#include <string>

#include "objdb_fixture.h"

using namespace objdb;

namespace {

int g_locks = 0;
sqlite3_syscall_ptr g_fcntl = nullptr;

int countingFcntl(int fd, int op, ...) {
    va_list ap;
    va_start(ap, op);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (op == F_SETLK || op == F_SETLKW) ++g_locks;
    return reinterpret_cast<int (*)(int, int, ...)>(g_fcntl)(fd, op, arg);
}

class Reads : public ObjDb {
protected:
    void SetUp() override {
        ObjDb::SetUp();
        if (HasFatalFailure()) return;
        count = field("Reads Count", qzwIntField);
        for (int i = 0; i < kObjects; ++i) ids.push_back(object(("read" + std::to_string(i)).c_str()));
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(ids[0], count, 5));
        vfs = sqlite3_vfs_find(nullptr);
        ASSERT_NE(nullptr, vfs);
        g_fcntl = vfs->xGetSystemCall(vfs, "fcntl");
        ASSERT_NE(nullptr, g_fcntl);
        ASSERT_EQ(SQLITE_OK, vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(countingFcntl)));
    }
    void TearDown() override {
        if (vfs != nullptr) vfs->xSetSystemCall(vfs, "fcntl", nullptr);
        ObjDb::TearDown();
    }
    // The locks (and releases) that one look-up of every object takes.
    int locksOfLookUps() {
        g_locks = 0;
        for (QZwObjectId id : ids) EXPECT_EQ(1, QZwDbDoesObjectExist(id));
        return g_locks;
    }
    // Another process sets the first object's count.
    void setOutside(int v) {
        ASSERT_EQ(0, inChildProcess([&] { return QZwDbSetFieldIntegerValue(ids[0], count, v) == 0 ? 0 : 1; }));
    }
    int value() { return QZwDbGetFieldIntegerValue(ids[0], count); }
    // Something this process commits, so that the memory starts over.
    void commitSomething() { ASSERT_EQ(0, QZwDbSetFieldIntegerValue(ids[1], count, 1)); }

    static constexpr int kObjects = 40;
    QZwFieldId count = 0;
    std::vector<QZwObjectId> ids;
    sqlite3_vfs* vfs = nullptr;
};

TEST_F(Reads, ASpanTakesTheLockOnceAndLookUpsTheMemoryAnswersTakeNone) {
    commitSomething();
    int alone = locksOfLookUps();
    EXPECT_GE(alone, kObjects) << "each look-up outside a span takes the lock of its own";
    // Remembered now: no look-up reaches the database.
    EXPECT_EQ(0, locksOfLookUps());

    commitSomething();
    ASSERT_EQ(0, QZwDbBeginReads());
    int inSpan = locksOfLookUps();
    EXPECT_EQ(0, locksOfLookUps()) << "what the span read is remembered";
    ASSERT_EQ(0, QZwDbEndReads());
    EXPECT_GT(inSpan, 0);
    EXPECT_LE(inSpan, 4) << "the span's look-ups share one read transaction";

    // A span whose look-ups the memory answers takes no lock at all.
    locksOfLookUps();
    g_locks = 0;
    ASSERT_EQ(0, QZwDbBeginReads());
    for (QZwObjectId id : ids) EXPECT_EQ(1, QZwDbDoesObjectExist(id));
    ASSERT_EQ(0, QZwDbEndReads());
    EXPECT_EQ(0, g_locks);
}

TEST_F(Reads, AWriteInsideASpanStartsFromTheLastCommit) {
    struct Case {
        const char* what;
        std::function<bool()> write;
    } cases[] = {
        {"a counter", [&] {
             IdList one({ids[0]});
             return QZwDbIncFieldValue(one.get(), count) == 0;
         }},
        {"a batch", [&] {
             return QZwDbBeginBatch() == 0 && QZwDbSetFieldIntegerValue(ids[0], count, value() + 1) == 0 &&
                    QZwDbEndBatch(1) == 0;
         }},
    };
    for (const Case& c : cases) {
        setOutside(5);
        ASSERT_EQ(0, QZwDbBeginReads());
        EXPECT_EQ(5, value()) << c.what;
        // Committed by another process after the span's snapshot was taken.
        setOutside(10);
        EXPECT_TRUE(c.write()) << c.what << ": " << QZwErrorMsg(QZwError());
        EXPECT_EQ(11, value()) << c.what;
        ASSERT_EQ(0, QZwDbEndReads());
        EXPECT_EQ(11, inChildProcess([&] { return value(); })) << c.what;
    }
}

TEST_F(Reads, ALongSpanComesToSeeOthersCommitsAndItsEndSeesThemAtOnce) {
    ASSERT_EQ(0, QZwDbBeginReads());
    EXPECT_EQ(5, value());
    setOutside(7);
    // The span lets its snapshot go after a few tens of milliseconds; the
    // limit only keeps a broken span from holding the test for ever.
    auto start = std::chrono::steady_clock::now();
    int seen = value();
    while (seen != 7 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) seen = value();
    EXPECT_EQ(7, seen);

    // Nested: only the outermost end lets go, and then the next read sees
    // what another process has just committed.
    ASSERT_EQ(0, QZwDbBeginReads());
    EXPECT_EQ(7, value());
    ASSERT_EQ(0, QZwDbEndReads());
    ASSERT_EQ(0, QZwDbEndReads());
    setOutside(9);
    EXPECT_EQ(9, value());

    EXPECT_EQ(-1, QZwDbEndReads());
    EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
    // Around other calls, the pair leaves their error as it was.
    EXPECT_EQ(0, QZwDbBeginReads());
    EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
    EXPECT_EQ(0, QZwDbEndReads());
    EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
}

}  // namespace
