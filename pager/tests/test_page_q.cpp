// The page queue in its shared segment: IDs, order, capacity, deletions and
// copies, the bytes at their offsets, and what it keeps when processes die.
#include <grp.h>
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
#include "squatter.h"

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
        name_ = "test.pq." + std::to_string(getpid());
        q_ = page_q_create(name_.c_str());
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
    std::string name_;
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
        q_ = page_q_create(name_.c_str());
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
    q_ = page_q_create(name_.c_str());
    ASSERT_NE(nullptr, q_);
    EXPECT_EQ(std::vector<std::string>{"kept"}, order());
    // An empty queue of this process's own making goes with it.
    PAGE_Q_ENTRY* e = page_q_deq(q_);
    ASSERT_NE(nullptr, e);
    pid_t child = fork();
    if (child == 0) {
        // A queue made by another process: its detach leaves it.
        PAGE_Q* mine = page_q_create(name_.c_str());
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
        PAGE_Q* q = page_q_create(name_.c_str());
        const int semid = page_q_semaphore_id(q);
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

namespace {

// The trace of -v shows at most 20 characters of a message and where each
// page went; the print lists every entry; the lock is free between
// operations and can be given back by force.
TEST_F(PageQueue, TracePrintAndTheLock) {
    debug_page_queue = 1;
    testing::internal::CaptureStdout();
    const int a = enq("ann", 3, "Metro", std::string(20, 'x'));
    const int b = enq("bob", 5, "", std::string(21, 'y'));
    const int c = enq("cat", 3, "Metro", "z");
    debug_page_queue = 0;
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, trace.find(" calling page_q_enq(): Pri(3) Person(ann) Mesg(" + std::string(20, 'x') + ")\n"))
        << trace;
    EXPECT_NE(std::string::npos, trace.find(" calling page_q_enq(): Pri(5) Person(bob) Mesg(" + std::string(20, 'y') + "...)\n"))
        << trace;
    EXPECT_NE(std::string::npos, trace.find("page_q_enq(): ID(" + std::to_string(a) + ") added as only item on the queue\n"))
        << trace;
    EXPECT_NE(std::string::npos, trace.find("page_q_enq(): ID(" + std::to_string(b) + ") added as first in the queue\n"))
        << trace;
    EXPECT_NE(std::string::npos, trace.find("page_q_enq(): ID(" + std::to_string(c) + ") added as last in the queue (number 3)\n"))
        << trace;

    testing::internal::CaptureStdout();
    EXPECT_EQ(0, page_q_print(q_));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find(" -> ID: " + std::to_string(b) + "\n\tPriority: 5\n\tPerson: bob\n\tCarrier: \n\tMesg: " +
                                              std::string(21, 'y') + "\n"))
        << printed;
    EXPECT_LT(printed.find("Person: bob"), printed.find("Person: ann")) << printed;
    EXPECT_LT(printed.find("Person: ann"), printed.find("Person: cat")) << printed;

    EXPECT_EQ(0, page_q_lock_holder(q_)) << "free between operations";
    EXPECT_EQ(0, page_q_reset_lock(q_));
    EXPECT_EQ(0, page_q_lock_holder(q_));
    EXPECT_EQ(1, page_q_is_creator(q_));
    EXPECT_EQ(0, page_q_empty(q_));
}

}  // namespace

namespace {

const unsigned kNogroup = 65534;

// Who made what under the queue's key before the queue existed.
struct Squatter {
    const char* name;
    bool segment;         // a segment of the queue's size
    bool semaphore;
    bool asRoot;          // root's own, with mode 0666 (else nobody's)
};

// Records left from before a restart name what another user made: nobody's
// segment, semaphore or both with mode 0666 (its segment kept attached), or
// a segment of root's open to all. The queue made after that is root's alone
// with mode 0660, and the page queued into it is not in what nobody holds.
TEST(PageQueueKey, WhatAStaleRecordNamesIsNotTheQueue) {
    const Squatter cases[] = {
        {"nobody's segment", true, false, false},
        {"nobody's semaphore", false, true, false},
        {"nobody's segment and semaphore", true, true, false},
        {"root's segment open to all", true, false, true},
    };
    const size_t bytes = sizeof(PAGE_Q) + sizeof(PAGE_Q_ENTRY) * static_cast<size_t>(q_size);
    int round = 0;
    for (const Squatter& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "test.pq." + std::to_string(getpid()) + "." + std::to_string(round++);
        int ready[2], go[2];
        ASSERT_EQ(0, pipe(ready));
        ASSERT_EQ(0, pipe(go));
        const auto squat = [&] {
            char* at = nullptr;
            int ids[2] = {-1, -1};
            if (c.segment) {
                ids[0] = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0666);
                if (ids[0] < 0) return 20;
                at = static_cast<char*>(shmat(ids[0], nullptr, 0));
                if (at == reinterpret_cast<char*>(-1)) return 21;
            }
            if (c.semaphore) {
                ids[1] = semget(IPC_PRIVATE, 1, IPC_CREAT | 0666);
                if (ids[1] < 0 || semctl(ids[1], 0, SETVAL, 1) < 0) return 22;
            }
            char b = 'r';
            if (write(ready[1], ids, sizeof ids) != sizeof ids || read(go[0], &b, 1) != 1) return 23;
            // What the squatter can see of the page root queued.
            if (at != nullptr && memmem(at, bytes, "for root's eyes", 15) != nullptr) return 1;
            return 0;
        };
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!c.asRoot) {
                const gid_t groups[] = {kNogroup};
                if (setgroups(1, groups) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                    setresuid(65534, 65534, 65534) != 0)
                    _exit(10);
            }
            _exit(squat());
        }
        int ids[2] = {-1, -1};
        ASSERT_EQ(static_cast<ssize_t>(sizeof ids), read(ready[0], ids, sizeof ids)) << "the squatter made nothing";
        const qztest::IpcKind kinds[2] = {qztest::IpcKind::shm, qztest::IpcKind::sem};
        for (int i = 0; i < 2; ++i) {
            key_t k = 0;
            long long ctime = 0;
            if (ids[i] < 0) continue;
            ASSERT_TRUE(qztest::ipcIdentity(ids[i], kinds[i], &k, &ctime));
            qztest::writeIpcRecord((name + (i == 0 ? ".shm" : ".sem")).c_str(), i == 0 ? 'm' : 's', ids[i], k, ctime);
        }
        PAGE_Q* q = page_q_create(name.c_str());
        ASSERT_NE(nullptr, q);
        shmid_ds shm{};
        ASSERT_EQ(0, shmctl(page_q_segment_id(q), IPC_STAT, &shm));
        EXPECT_EQ(0u, shm.shm_perm.uid);
        EXPECT_EQ(0u, shm.shm_perm.cuid);
        EXPECT_EQ(0660u, shm.shm_perm.mode & 0777);
        semid_ds sem{};
        ASSERT_EQ(0, semctl(page_q_semaphore_id(q), 0, IPC_STAT, &sem));
        EXPECT_EQ(0u, sem.sem_perm.uid);
        EXPECT_EQ(0660u, sem.sem_perm.mode & 0777);
        PAGE_Q_PERSON who = person("1234@Metro", "Metro");
        EXPECT_GT(page_q_enq(__LINE__, "test", q, &who, "for root's eyes", 3, "root", 0, 0), 0);
        ASSERT_EQ(1, write(go[1], "g", 1));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "the squatter read the page in its segment";
        if (ids[0] >= 0) {
            EXPECT_NE(ids[0], page_q_segment_id(q));
        }
        if (ids[1] >= 0) {
            EXPECT_NE(ids[1], page_q_semaphore_id(q));
        }
        page_q_destroy(q);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    }
}

}  // namespace
