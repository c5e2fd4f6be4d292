// The page queue in its shared segment: IDs, order, capacity, deletions and
// copies, the bytes at their offsets, and what it keeps when processes die.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_q.h"

namespace {

PAGE_Q_PERSON person(const std::string& name, const std::string& carrier = "") {
    PAGE_Q_PERSON p{};
    snprintf(p.person, sizeof p.person, "%s", name.c_str());
    snprintf(p.carrier, sizeof p.carrier, "%s", carrier.c_str());
    return p;
}

class PageQueue : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = static_cast<key_t>(0x5a000000 + getpid());
        q_ = page_q_create(key_);
        ASSERT_NE(nullptr, q_);
    }
    void TearDown() override {
        if (q_ != nullptr) page_q_destroy(q_);
    }
    int enq(const std::string& who, int pri, const std::string& carrier = "", const std::string& msg = "m") {
        PAGE_Q_PERSON p = person(who, carrier);
        return page_q_enq(__LINE__, "test", q_, &p, msg.c_str(), pri, "tester", 0, 0);
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        page_q_each(q_, [&](const PAGE_Q_ENTRY& e) { out.push_back(e.person); });
        return out;
    }
    key_t key_;
    PAGE_Q* q_ = nullptr;
};

TEST_F(PageQueue, HandsOutRisingIdsAndWrapsPastIdsInUse) {
    EXPECT_EQ(1, enq("a", 1));
    EXPECT_EQ(2, enq("b", 1));
    EXPECT_EQ(0, page_q_del(__LINE__, "t", q_, 1));
    EXPECT_EQ(3, enq("c", 1));
    // Near the top: the next search starts again at 1 and passes over 2 and
    // 3, still queued.
    q_->last_id = 32766;
    EXPECT_EQ(32767, enq("d", 1));
    EXPECT_EQ(1, enq("e", 1));
    EXPECT_EQ(4, enq("f", 1));
}

TEST_F(PageQueue, OrdersByPriorityArrivalAndCarrier) {
    struct Case {
        std::vector<std::tuple<std::string, int, std::string>> pages;
        std::vector<std::string> expected;
    } cases[] = {
        {{{"p1", 1, ""}, {"p3", 3, ""}, {"p2", 2, ""}}, {"p3", "p2", "p1"}},
        {{{"a", 2, "X"}, {"b", 2, "X"}, {"c", 2, "X"}}, {"a", "b", "c"}},
        {{{"x5", 5, "X"}, {"y5", 5, "Y"}, {"x5b", 5, "x"}}, {"x5", "x5b", "y5"}},
        {{{"x4", 4, "X"}, {"y5", 5, "Y"}, {"x5", 5, "X"}}, {"y5", "x5", "x4"}},
    };
    for (const Case& c : cases) {
        page_q_destroy(q_);
        q_ = page_q_create(key_);
        ASSERT_NE(nullptr, q_);
        for (const auto& [who, pri, carrier] : c.pages) ASSERT_GT(enq(who, pri, carrier), 0);
        EXPECT_EQ(c.expected, order());
    }
}

TEST_F(PageQueue, RefusesThe501stAndReusesAFreedEntry) {
    for (int i = 0; i < 500; ++i) ASSERT_EQ(i + 1, enq("p" + std::to_string(i), 1));
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, enq("over", 1));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Error: PAGE_Q full"));
    ASSERT_EQ(0, page_q_del(__LINE__, "t", q_, 250));
    EXPECT_GT(enq("again", 1), 0);
    EXPECT_EQ(0, enq("over", 1));
}

TEST_F(PageQueue, DeletesByIdKeepingHeadAndTailRight) {
    EXPECT_EQ(1, page_q_del(__LINE__, "t", q_, 7));  // empty queue
    const int a = enq("a", 1), b = enq("b", 1), c = enq("c", 1);
    EXPECT_EQ(1, page_q_del(__LINE__, "t", q_, 99));
    EXPECT_EQ(0, page_q_del(__LINE__, "t", q_, c));
    ASSERT_NE(nullptr, page_q_tail(q_));
    EXPECT_EQ(b, page_q_tail(q_)->id);
    EXPECT_EQ(0, page_q_del(__LINE__, "t", q_, a));
    EXPECT_EQ(0, page_q_del(__LINE__, "t", q_, b));
    EXPECT_EQ(-1, q_->head);
    EXPECT_EQ(-1, q_->tail);
    EXPECT_EQ(1, page_q_empty(q_));
    enq("only", 1);
    ASSERT_NE(nullptr, page_q_deq(q_));
    EXPECT_EQ(nullptr, page_q_tail(q_));
}

TEST_F(PageQueue, CopiesStayIntactAndTextsAreCut) {
    enq("first", 2);
    enq("second", 1, "", std::string(1500, 'm'));
    PAGE_Q_PERSON p = person("long");
    page_q_enq(__LINE__, "t", q_, &p, "x", 1, std::string(100, 'f').c_str(), 0, 0);
    PAGE_Q_ENTRY* first = page_q_first(__LINE__, "t", q_);
    ASSERT_NE(nullptr, first);
    PAGE_Q_ENTRY* next = page_q_next(__LINE__, "t", q_);
    ASSERT_NE(nullptr, next);
    EXPECT_STREQ("first", first->person);
    EXPECT_EQ(1024u, strlen(next->message));
    PAGE_Q_ENTRY* last = page_q_next(__LINE__, "t", q_);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(80u, strlen(last->from));
    EXPECT_EQ(nullptr, page_q_next(__LINE__, "t", q_));
}

TEST_F(PageQueue, SegmentBytesSitAtTheirOffsets) {
    const int id = enq("ann", 4, "Metro", "hello");
    const char* seg = reinterpret_cast<const char*>(q_);
    auto word = [&](size_t off) {
        int32_t v;
        memcpy(&v, seg + off, 4);
        return v;
    };
    shmid_ds st{};
    ASSERT_EQ(0, shmctl(word(0), IPC_STAT, &st));
    EXPECT_EQ(652128u, st.shm_segsz);
    EXPECT_EQ(500, word(8));
    EXPECT_EQ(0, word(12));   // head: entry 0
    EXPECT_EQ(0, word(16));   // tail
    EXPECT_EQ(1, word(20));   // free_head
    EXPECT_EQ(id, word(24));  // last_id
    EXPECT_EQ(getpid(), word(28));
    EXPECT_EQ(1, word(32) & 1);
    const size_t e = 4128;
    EXPECT_EQ(id, word(e + 0));
    EXPECT_EQ(4, word(e + 4));
    EXPECT_STREQ("ann", seg + e + 12);
    EXPECT_STREQ("Metro", seg + e + 135);
    EXPECT_STREQ("hello", seg + e + 176);
    EXPECT_STREQ("tester", seg + e + 1201);
    EXPECT_EQ(-1, word(e + 1292));
    EXPECT_EQ(2, word(4128 + 1296 + 1292));  // the free list in index order
}

// The creator's detach keeps a queue that holds pages; a second process's
// attach neither clears it nor removes it.
TEST_F(PageQueue, DetachNeverRemovesPagesAndAttachKeepsThem) {
    enq("kept", 1);
    const int shmid = q_->segment_id;
    page_q_detach(q_);
    q_ = nullptr;
    shmid_ds st{};
    EXPECT_EQ(0, shmctl(shmid, IPC_STAT, &st)) << "a segment holding a page was removed";
    q_ = page_q_create(key_);
    ASSERT_NE(nullptr, q_);
    EXPECT_EQ(std::vector<std::string>{"kept"}, order());
    // An empty queue of this process's own making goes with it.
    PAGE_Q_ENTRY* e = page_q_deq(q_);
    ASSERT_NE(nullptr, e);
    pid_t child = fork();
    if (child == 0) {
        // A queue made by another process: its detach leaves it.
        PAGE_Q* mine = page_q_create(key_);
        page_q_detach(mine);
        _exit(0);
    }
    int status;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, shmctl(shmid, IPC_STAT, &st));
}

// A writer killed while it holds the semaphore halfway through an
// operation: the semaphore comes back, and the broken lists are rebuilt
// from the queue, losing no page that was queued.
TEST_F(PageQueue, AWriterKilledInsideAnOperationLosesNoQueuedPage) {
    enq("a", 2);
    enq("b", 1);
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    if (child == 0) {
        PAGE_Q* q = page_q_create(key_);
        const int semid = semget(key_, 1, 0);
        sembuf down{0, -1, SEM_UNDO};
        semop(semid, &down, 1);
        // Half an enqueue: an entry off the free list, in no list.
        q->free_head = reinterpret_cast<PAGE_Q_ENTRY*>(reinterpret_cast<char*>(q) + 4128)[q->free_head].next;
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), order());
    const int before = page_q_repairs();
    // Every entry but the two queued is free again: 498 more pages fit.
    for (int i = 0; i < 498; ++i) ASSERT_GT(enq("n" + std::to_string(i), 0), 0) << i;
    EXPECT_EQ(0, enq("over", 0));
    EXPECT_GE(page_q_repairs(), before);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
