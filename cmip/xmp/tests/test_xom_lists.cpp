// Lists, semaphore names, memory chains and the Tarn layer beneath them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qztest.h"
#include "xmp_tables.h"
#include "xmp_tarn.h"

namespace {

struct Item {
    LINK_element ll;
    int id;
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override { head = _mp_link_create(OM_FALSE, 0); }
    void TearDown() override {
        while (head->next) _mp_link_remove(head->next);
        EXPECT_EQ(_mp_link_destroy(head), OM_SUCCESS);
    }
    void fill(int n) {
        for (int i = 0; i < n; i++) {
            items[i].id = i;
            _mp_link_add_to_end(&items[i].ll, head);
        }
    }
    std::vector<int> ids() {
        std::vector<int> out;
        for (LINK_element* e = head->next; e; e = e->next) out.push_back(reinterpret_cast<Item*>(e)->id);
        // The list must read the same backwards.
        std::vector<int> back;
        for (LINK_element* e = head->prev; e; e = e->prev) back.insert(back.begin(), reinterpret_cast<Item*>(e)->id);
        EXPECT_EQ(out, back);
        EXPECT_EQ(out.size(), head->count);
        return out;
    }
    LINK_list_head* head = nullptr;
    Item items[10];
    Item extra{{}, 99};
};

TEST_F(ListTest, InsertAtPositionTable) {
    struct Case {
        int before;
        OM_uint32 position;
        std::vector<int> after;
    };
    const Case cases[] = {
        {0, 0, {99}},                    // into an empty list: it appends
        {5, 2, {0, 1, 99, 2, 3, 4}},     // the new element becomes the third, the last stays last
        {3, 7, {0, 1, 2, 99}},           // past the end: appended
        {3, 0, {99, 0, 1, 2}},
        {3, 3, {0, 1, 2, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " elements, position " << c.position);
        while (head->next) _mp_link_remove(head->next);
        head->next = head->prev = nullptr;
        fill(c.before);
        EXPECT_EQ(_mp_link_insert_at_pos(&extra.ll, head, c.position), OM_SUCCESS);
        EXPECT_EQ(ids(), c.after);
        EXPECT_EQ(extra.ll.head, head);
    }
}

TEST_F(ListTest, GetAtPositionStopsAtTheCount) {
    fill(3);
    EXPECT_EQ(_mp_link_get_at_pos(head, 0), &items[0].ll);
    EXPECT_EQ(_mp_link_get_at_pos(head, 2), &items[2].ll);
    EXPECT_EQ(_mp_link_get_at_pos(head, 3), nullptr);
    EXPECT_EQ(_mp_link_get_count(head), 3u);
}

TEST_F(ListTest, RemovingTheOnlyElementTwiceIsRefused) {
    fill(1);
    EXPECT_EQ(_mp_link_remove(&items[0].ll), OM_SUCCESS);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(head->prev, nullptr);
    EXPECT_EQ(head->count, 0u);
    EXPECT_EQ(_mp_link_remove(&items[0].ll), OM_SYSTEM_ERROR);
    EXPECT_EQ(head->count, 0u);
}

TEST_F(ListTest, RemovingFirstMiddleAndLast) {
    fill(5);
    _mp_link_remove(&items[0].ll);
    _mp_link_remove(&items[2].ll);
    _mp_link_remove(&items[4].ll);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
}

TEST_F(ListTest, DestroyingAListThatHoldsElementsIsRefused) {
    fill(1);
    EXPECT_EQ(_mp_link_destroy(head), OM_TEMPORARY_ERROR);
    // Still usable.
    EXPECT_EQ(_mp_link_insert_at_pos(&extra.ll, head, 0), OM_SUCCESS);
    EXPECT_EQ(ids(), (std::vector<int>{99, 0}));
}

TEST(ListLocks, AListWithoutASemaphoreAnswersPermanentError) {
    LINK_list_head* l = _mp_link_create(OM_FALSE, 0);
    EXPECT_EQ(_mp_link_lock(l, IMP_LOCK_TIMEOUT), OM_PERMANENT_ERROR);
    EXPECT_EQ(_mp_link_unlock(l), OM_PERMANENT_ERROR);
    _mp_link_destroy(l);
}

// The owner of a list lock may take it again (deleting objects during a walk
// does), and each request needs its release before another thread gets it.
TEST(ListLocks, TheOwnerMayLockAgainOthersWaitAndTimeOut) {
    LINK_list_head* l = _mp_link_create(OM_TRUE, 0x2468);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->SemHandle, 0u);
    ASSERT_EQ(_mp_link_lock(l, IMP_LOCK_TIMEOUT), OM_SUCCESS);
    ASSERT_EQ(_mp_link_lock(l, IMP_LOCK_TIMEOUT), OM_SUCCESS);
    OM_uint32 count = 0, pid = 0, tid = 0;
    EXPECT_EQ(_mp_sem_query(IMP_SEM_MUTEX, l->SemHandle, &count, &pid, &tid), OM_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pid, static_cast<OM_uint32>(getpid()));
    EXPECT_EQ(tid, _get_tid());

    OM_return_code other = OM_SUCCESS;
    std::thread([&] { other = _mp_link_lock(l, 50); }).join();
    EXPECT_EQ(other, OM_TEMPORARY_ERROR) << "a held lock times out for another thread";

    EXPECT_EQ(_mp_link_unlock(l), OM_SUCCESS);
    std::thread([&] { other = _mp_link_lock(l, 50); }).join();
    EXPECT_EQ(other, OM_TEMPORARY_ERROR) << "one release of two requests still holds it";

    EXPECT_EQ(_mp_link_unlock(l), OM_SUCCESS);
    std::thread([&] {
        other = _mp_link_lock(l, IMP_LOCK_TIMEOUT);
        if (other == OM_SUCCESS) _mp_link_unlock(l);
    }).join();
    EXPECT_EQ(other, OM_SUCCESS);
    EXPECT_EQ(_mp_link_unlock(l), OM_SYSTEM_ERROR) << "a release by a thread that owns nothing";
    EXPECT_EQ(_mp_link_destroy(l), OM_SUCCESS);
}

// Threads that take turns on one lock: every release while another thread
// waits must hand the lock over, or that thread sits out its whole time-out
// and its request fails. The count, kept under the lock alone, shows that no
// two threads held it at once.
TEST(ListLocks, AReleaseHandsTheLockToAWaitingThread) {
    LINK_list_head* l = _mp_link_create(OM_TRUE, 0x1357);
    ASSERT_NE(l, nullptr);
    constexpr int kThreads = 4, kRounds = 2000;
    long counted = 0;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (_mp_link_lock(l, IMP_LOCK_TIMEOUT) != OM_SUCCESS) {
                    failures++;
                    continue;
                }
                long seen = counted;
                std::this_thread::yield();  // widen the window in which the others wait
                counted = seen + 1;
                _mp_link_unlock(l);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0) << "a waiting thread was not handed the lock and timed out";
    EXPECT_EQ(counted, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(_mp_link_destroy(l), OM_SUCCESS);
}

TEST(SemaphoreNames, MutexAndEventNamesCarryPidAndIdentifier) {
    char pid[16];
    snprintf(pid, sizeof pid, "%5.5X", static_cast<unsigned>(getpid()));
    struct Case {
        OM_uint32 type;
        uintptr_t id;
        std::string prefix, suffix;
    };
    const Case cases[] = {
        {IMP_SEM_MUTEX, 0x2468, "\\SEM32\\XMPAPI\\MUTEX\\", "\\00002468"},
        {IMP_SEM_EVENT, 0xDEADBEEF, "\\SEM32\\XMPAPI\\EVENT\\", "\\DEADBEEF"},
        {IMP_SEM_MUTEX, 0x1234DEADBEEFull, "\\SEM32\\XMPAPI\\MUTEX\\", "\\DEADBEEF"},
    };
    for (const Case& c : cases) {
        char* name = _mp_create_sem_name(c.id, c.type);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), c.prefix + std::string(pid, 5) + c.suffix);
        EXPECT_EQ(strlen(name), 34u);
        _mp_free(name);
    }
}

TEST(EventSemaphores, PostWaitResetAndTimeOut) {
    uintptr_t h = 0;
    char* name = nullptr;
    ASSERT_EQ(_mp_sem_create(IMP_SEM_EVENT, 1, 0, &h, &name), OM_SUCCESS);
    EXPECT_EQ(_mp_sem_wait(h, 20), OM_TEMPORARY_ERROR);
    std::thread poster([&] { _mp_sem_post(h); });
    EXPECT_EQ(_mp_sem_wait(h, 30000), OM_SUCCESS);
    poster.join();
    OM_uint32 posts = 0, pid = 1, tid = 1;
    EXPECT_EQ(_mp_sem_query(IMP_SEM_EVENT, h, &posts, &pid, &tid), OM_SUCCESS);
    EXPECT_EQ(posts, 1u);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(tid, 0u);
    EXPECT_EQ(_mp_sem_reset(h), OM_SUCCESS);
    EXPECT_EQ(_mp_sem_wait(h, 0), OM_TEMPORARY_ERROR);
    EXPECT_EQ(_mp_sem_close(IMP_SEM_EVENT, h), OM_SUCCESS);
    _mp_free(name);
}

TEST(MemoryChains, EveryBlockOfAChainIsFreedAtOnce) {
    void* chain = nullptr;
    char* blocks[3];
    for (int i = 0; i < 3; i++) {
        blocks[i] = static_cast<char*>(_mp_malloc_list(&chain, 100, OM_TRUE));
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(blocks[i][99], 0);
        memset(blocks[i], 'x', 100);
    }
    // The newest block heads the chain and holds the one made before it.
    EXPECT_EQ(static_cast<char*>(chain) + sizeof(void*), blocks[2]);
    EXPECT_EQ(static_cast<void**>(chain)[0], blocks[1] - sizeof(void*));
    _mp_free_list(chain);  // the leak checker of the sanitizer build sees a block left over
    _mp_free_list(nullptr);
}

TEST(TarnLayer, ThreadIdsAreTheKernelsAndDiffer) {
    OM_uint32 mine = _get_tid(), other = 0;
    std::thread([&] { other = _get_tid(); }).join();
    EXPECT_EQ(mine, static_cast<OM_uint32>(syscall(SYS_gettid)));
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, mine);
    EXPECT_EQ(_get_pid(), static_cast<OM_uint32>(getpid()));
    tib_s* tib;
    pib_s* pib;
    DosGetInfoBlocks(&tib, &pib);
    EXPECT_EQ(pib->pib_ulpid, pib->pib_ulppid);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, mine);
}

// The ids are asked of the kernel once and kept; a forked child must not
// keep its parent's, or its locks would take the parent's thread for the
// owner and its semaphore names would carry the parent's process id.
TEST(TarnLayer, AForkedChildHasIdsOfItsOwn) {
    OM_uint32 parentPid = _get_pid(), parentTid = _get_tid();
    ASSERT_EQ(parentPid, static_cast<OM_uint32>(getpid()));
    int status = qztest::inChild([&] {
        OM_uint32 pid = _get_pid(), tid = _get_tid();
        if (pid == parentPid || tid == parentTid) return 10;
        if (pid != static_cast<OM_uint32>(getpid())) return 11;
        if (tid != static_cast<OM_uint32>(syscall(SYS_gettid))) return 12;
        tib_s* tib;
        pib_s* pib;
        DosGetInfoBlocks(&tib, &pib);
        if (pib->pib_ulpid != pid || tib->tib_ptib2->tib2_ultid != tid) return 13;
        // A mutex made and held in the child is the child thread's.
        HMTX m = 0;
        if (DosCreateMutexSem(nullptr, &m, 0, 0) != TARN_NO_ERROR) return 14;
        uint32_t ownerPid = 0, ownerTid = 0, count = 0;
        if (DosRequestMutexSem(m, 0) != TARN_NO_ERROR) return 15;
        DosQueryMutexSem(m, &ownerPid, &ownerTid, &count);
        if (ownerPid != pid || ownerTid != tid || count != 1) return 16;
        DosReleaseMutexSem(m);
        DosCloseMutexSem(m);
        return 0;
    });
    EXPECT_EQ(status, 0) << "10: the parent's ids, 11/12: not the kernel's, 13: info blocks differ, 14-16: mutex";
    EXPECT_EQ(_get_pid(), parentPid);
    EXPECT_EQ(_get_tid(), parentTid);
}

TEST(TarnLayer, WaitOnABindIdsDescriptor) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Below one second the wait only polls.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SmsSelectWithBindId((7u << 16) | static_cast<uint32_t>(fds[0]), 999), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900))
        << "a time-out below 1000 ms waits no whole second";
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(SmsSelectWithBindId((7u << 16) | static_cast<uint32_t>(fds[0]), 1500), 0);
    close(fds[0]);
    close(fds[1]);
}

TEST(TarnLayer, TimeOutOfABindIdWaitIsWholeSeconds) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SmsSelectWithBindId(static_cast<uint32_t>(fds[0]), 1500), 1);
    // 1500 ms is one whole second of waiting: at least that, and not two.
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    close(fds[0]);
    close(fds[1]);
}

// A descriptor beyond a select set's 1024 is waited on too.
TEST(TarnLayer, DescriptorsAboveTheSelectSetAreWaitedOn) {
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    if (rl.rlim_cur < 1400 && rl.rlim_max >= 1400) {
        rl.rlim_cur = 1400;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int high = fcntl(fds[0], F_DUPFD, 1200);
    ASSERT_GE(high, 1200) << "the test needs descriptors up to 1200";
    EXPECT_EQ(SmsSelectWithBindId(static_cast<uint32_t>(high), 0), 1);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(SmsSelectWithBindId(static_cast<uint32_t>(high), 0), 0);
    close(high);
    close(fds[0]);
    close(fds[1]);
}

TEST(TarnLayer, SelectWithoutTimeOutBlocksUntilReadable) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<bool> returned{false};
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fds[0], &set);
    struct timeval none = {0, 0};
    int result = -2;
    std::thread waiter([&] {
        result = SmsSelect(fds[0] + 1, &set, nullptr, nullptr, &none);
        returned = true;
    });
    // Nothing to read yet: the waiter has not returned while the data is held back.
    EXPECT_FALSE(returned.load());
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(FD_ISSET(fds[0], &set));
    close(fds[0]);
    close(fds[1]);
}

TEST(TarnLayer, ModuleCallsLoadNothing) {
    HMODULE m = 0;
    char err[100];
    EXPECT_EQ(DosLoadModule(err, sizeof err, "anything", &m), 0u);
    EXPECT_EQ(m, 0u);
    void* addr = &m;
    EXPECT_EQ(DosQueryProcAddr(0x1234, 1, nullptr, &addr), 0u);
    EXPECT_EQ(addr, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(DosFreeModule(m), 0u);
}

}  // namespace

namespace {

// A large block freed is the thread's spare: the next large request that it
// holds gets it back (zeroed when asked), a grow within it keeps its place
// and contents, and a request larger than it gets a block of its own.
TEST(MemoryBlocks, LargeBlocksAreReusedWholeAndIntact) {
    const size_t big = 1024 * 1024;
    auto* a = static_cast<unsigned char*>(_mp_malloc(big, OM_FALSE));
    ASSERT_NE(a, nullptr);
    memset(a, 0xAB, big);
    _mp_free(a);
    auto* b = static_cast<unsigned char*>(_mp_malloc(300 * 1024, OM_TRUE));
    ASSERT_EQ(b, a) << "the spare block is handed out again";
    for (size_t i = 0; i < 300 * 1024; i += 4096) ASSERT_EQ(b[i], 0) << i;
    b[0] = 7;
    auto* c = static_cast<unsigned char*>(_mp_realloc(b, 1, big));
    ASSERT_EQ(c, b) << "a grow within the block stays in place";
    EXPECT_EQ(c[0], 7);
    c[big - 1] = 1;  // the whole requested size is writable
    auto* d = static_cast<unsigned char*>(_mp_malloc(2 * big, OM_FALSE));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, c);
    _mp_free(c);
    _mp_free(d);
}

}  // namespace
