// The coroutine thread package: creation and scheduling order, joins and
// detaches, mutexes and conditions, keys, once, the main thread's exit, the
// reuse and release of contexts, stacks and their guard page, and the
// process ending when every thread is blocked.
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzthreads.h"

namespace {

// Checks the coroutine threads through both the qzpt_ and the cthread_ calls. A new thread does
// not run until the current one yields, joins or blocks, so the tests can demand an exact order in
// the shared events list, which needs no lock. The fixture sets the stack size, starts the package
// and empties that list. Cases that end the process or turn on tracing run in a forked child
// through inChild, and are judged by its output and wait status.
std::vector<std::string> events;

// Hands its argument back, so a join can check that it got the result of the right thread.
void* record(void* arg) {
    events.push_back(static_cast<const char*>(arg));
    return arg;
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        // Room for the test framework's own calls inside a thread.
        cthread_set_stack_size(256 * 1024);
        // The size is set before the package starts, because starting it without one selects a
        // default size.
        cthread_init();
        events.clear();
    }
};

// Runs f in a forked child: what it wrote to standard output, and to
// standard error in *err (the sanitizers' notes go there); its wait status.
std::string inChild(const std::function<void()>& f, int* status, std::string* err = nullptr) {
    int out[2], errp[2];
    EXPECT_EQ(0, pipe(out));
    EXPECT_EQ(0, pipe(errp));
    // Text still buffered at the fork would exist in both processes, and the child would later
    // flush its copy into the pipe as if f had written it.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(errp[0]);
        dup2(out[1], 1);
        dup2(errp[1], 2);
        f();
        // _exit skips the stdio flush and the parent's exit handlers, so the output has to be
        // flushed by hand.
        fflush(nullptr);
        _exit(0);
    }
    // The parent's copies of the write ends must go, or read would never report end of file and
    // drain would hang.
    close(out[1]);
    close(errp[1]);
    auto drain = [](int fd) {
        std::string s;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
        close(fd);
        return s;
    };
    std::string text = drain(out[0]);
    std::string e = drain(errp[0]);
    if (err != nullptr) *err = e;
    // Waiting comes after draining: a child blocked on a full pipe could not exit.
    waitpid(pid, status, 0);
    return text;
}

TEST_F(Threads, CreateReturnsBeforeTheThreadRuns) {
    qzpt_t t = nullptr;
    ASSERT_EQ(0, qzpt_create(&t, nullptr, record, const_cast<char*>("worker")));
    events.push_back("main");
    // The join is what lets the worker run, hence "main" before "worker" in the list.
    void* result = nullptr;
    ASSERT_EQ(0, qzpt_join(t, &result));
    EXPECT_EQ((std::vector<std::string>{"main", "worker"}), events);
    EXPECT_STREQ("worker", static_cast<const char*>(result));
    // The main thread's context plus one for the worker.
    EXPECT_EQ(2, cthread_cproc_total());
}

TEST_F(Threads, YieldLetsTheOthersRunInOrder) {
    qzpt_t a, b;
    ASSERT_EQ(0, qzpt_create(&a, nullptr, record, const_cast<char*>("a")));
    ASSERT_EQ(0, qzpt_create(&b, nullptr, record, const_cast<char*>("b")));
    EXPECT_TRUE(events.empty());
    // One yield is enough for both: main goes behind a and b, and resumes after they have
    // finished.
    EXPECT_EQ(0, qzpt_yield(nullptr));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), events);
    EXPECT_EQ(-1, qzpt_yield(reinterpret_cast<void*>(1)));
    // Both have ended: their joins answer at once.
    void* r = nullptr;
    // Joined in the opposite order to their end, to show that a finished thread keeps its result
    // until it is joined.
    EXPECT_EQ(0, qzpt_join(b, &r));
    EXPECT_STREQ("b", static_cast<const char*>(r));
    EXPECT_EQ(0, qzpt_join(a, &r));
    EXPECT_STREQ("a", static_cast<const char*>(r));
}

TEST_F(Threads, IdleContextsAreReusedThenReaped) {
    for (int i = 0; i < 3; ++i) {
        qzpt_t t;
        ASSERT_EQ(0, qzpt_create(&t, nullptr, record, const_cast<char*>("x")));
        void* r;
        qzpt_join(t, &r);
        // Stays at 2 in every round, because each new thread takes over the context that the
        // previous one left.
        EXPECT_EQ(2, cthread_cproc_total()) << i;
    }
    // Two at once need a second context.
    qzpt_t a, b;
    qzpt_create(&a, nullptr, record, const_cast<char*>("a"));
    qzpt_create(&b, nullptr, record, const_cast<char*>("b"));
    void* r;
    qzpt_join(a, &r);
    qzpt_join(b, &r);
    EXPECT_EQ(3, cthread_cproc_total());
    qzpt_yield(nullptr);  // both contexts go idle
    // The total falls from 3 to 1 here, yet the call returns 1, and then 0 when nothing is idle:
    // the result says whether contexts were released, not how many.
    EXPECT_EQ(1, cthread_reap_idle());
    EXPECT_EQ(1, cthread_cproc_total());
    EXPECT_EQ(0, cthread_reap_idle());
    // A new thread gets a new context again.
    qzpt_t c;
    qzpt_create(&c, nullptr, record, const_cast<char*>("c"));
    qzpt_join(c, &r);
    EXPECT_EQ(2, cthread_cproc_total());
}

TEST_F(Threads, DetachBeforeAndAfterTheEnd) {
    qzpt_t t;
    qzpt_create(&t, nullptr, record, const_cast<char*>("early"));
    // The handle must not be used after this, so t is free to hold the next thread.
    cthread_detach(t);  // releases itself when it ends
    qzpt_create(&t, nullptr, record, const_cast<char*>("late"));
    qzpt_yield(nullptr);
    EXPECT_EQ((std::vector<std::string>{"early", "late"}), events);
    cthread_detach(t);  // already ended: released at once (the leak check sees it)
}

// State for two threads taking turns: turn is 0 when main may record and 1 when the worker may.
// The mutex guards turn and order, and one condition serves both directions.
struct Shared {
    qzpt_mutex_t m;
    qzpt_cond_t c;
    int turn = 0;
    std::vector<int> order;
};

// The worker's half of the exchange. It rechecks turn after each wake, records 1, and gives the
// turn back before it unlocks.
void* pingPong(void* arg) {
    auto* s = static_cast<Shared*>(arg);
    for (int i = 0; i < 3; ++i) {
        qzpt_mutex_lock(&s->m);
        while (s->turn != 1) qzpt_cond_wait(&s->c, &s->m);
        s->order.push_back(1);
        s->turn = 0;
        qzpt_cond_signal(&s->c);
        qzpt_mutex_unlock(&s->m);
    }
    return nullptr;
}

TEST_F(Threads, ConditionPingPong) {
    Shared s;
    qzpt_mutex_init(&s.m, nullptr);
    qzpt_cond_init(&s.c, nullptr);
    qzpt_t t;
    qzpt_create(&t, nullptr, pingPong, &s);
    // Main records 0 and sets turn to 1, then finds on its next round that turn is not 0 and
    // waits, which lets the worker record 1. Three rounds on each side give the six entries
    // checked below.
    for (int i = 0; i < 3; ++i) {
        qzpt_mutex_lock(&s.m);
        while (s.turn != 0) qzpt_cond_wait(&s.c, &s.m);
        s.order.push_back(0);
        s.turn = 1;
        qzpt_cond_signal(&s.c);
        qzpt_mutex_unlock(&s.m);
    }
    void* r;
    qzpt_join(t, &r);
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1}), s.order);
}

// Reaches the threads through a global because their one argument carries the name to record. It
// points at a local of the test, so every waiter has to be joined before that test returns.
Shared* waiters = nullptr;

// Waits without a condition to recheck, so each wake is recorded exactly as it comes and the list
// shows the wake order.
void* waitThenRecord(void* arg) {
    qzpt_mutex_lock(&waiters->m);
    qzpt_cond_wait(&waiters->c, &waiters->m);
    events.push_back(static_cast<const char*>(arg));
    qzpt_mutex_unlock(&waiters->m);
    return nullptr;
}

TEST_F(Threads, BroadcastWakesEveryWaiterFirstComeFirst) {
    Shared s;
    qzpt_mutex_init(&s.m, nullptr);
    qzpt_cond_init(&s.c, nullptr);
    waiters = &s;
    qzpt_t t[3];
    const char* names[] = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) qzpt_create(&t[i], nullptr, waitThenRecord, const_cast<char*>(names[i]));
    // Lets all three reach their wait first; a broadcast only wakes threads that are already
    // waiting.
    qzpt_yield(nullptr);
    EXPECT_TRUE(events.empty());
    qzpt_cond_broadcast(&s.c);
    for (auto& th : t) {
        void* r;
        qzpt_join(th, &r);
    }
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), events);
    // Destroying a condition wakes whoever still waits.
    qzpt_create(&t[0], nullptr, waitThenRecord, const_cast<char*>("4"));
    qzpt_yield(nullptr);
    qzpt_cond_destroy(&s.c);
    void* r;
    qzpt_join(t[0], &r);
    EXPECT_EQ("4", events.back());
}

TEST_F(Threads, TrylockAndUnlockFromAnotherThread) {
    qzpt_mutex_t m;
    qzpt_mutex_init(&m, nullptr);
    EXPECT_EQ(0, qzpt_mutex_trylock(&m));
    errno = 0;
    EXPECT_EQ(-1, qzpt_mutex_trylock(&m));
    EXPECT_EQ(EBUSY, errno);
    // No owner: another thread may unlock it.
    qzpt_t t;
    qzpt_create(&t, nullptr, [](void* m) -> void* { qzpt_mutex_unlock(static_cast<qzpt_mutex_t*>(m)); return nullptr; }, &m);
    // Main already holds the mutex from the trylock, so this call blocks and the new thread gets
    // to run and release it.
    qzpt_mutex_lock(&m);  // blocks until the thread unlocked it
    void* r;
    qzpt_join(t, &r);
    // Main holds the mutex again after its second lock, so the lock word reads 1.
    EXPECT_EQ(1, m.lock);
}

// Values passed to the key's destructor, in order. SetUp does not clear it, so the expected lists
// in the test below grow from step to step.
std::vector<intptr_t> destroyed;

TEST_F(Threads, KeysValuesAndDestructors) {
    qzpt_key_t key;
    ASSERT_EQ(0, qzpt_key_create(&key, [](void* v) { destroyed.push_back(reinterpret_cast<intptr_t>(v)); }));
    void* v = nullptr;
    errno = 0;
    EXPECT_EQ(-1, qzpt_getspecific(key, &v));
    EXPECT_EQ(EINVAL, errno);
    ASSERT_EQ(0, qzpt_setspecific(key, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, qzpt_getspecific(key, &v));
    EXPECT_EQ(reinterpret_cast<void*>(1), v);
    qzpt_setspecific(key, reinterpret_cast<void*>(1));  // the same value: no destructor
    EXPECT_TRUE(destroyed.empty());
    qzpt_setspecific(key, reinterpret_cast<void*>(2));
    EXPECT_EQ((std::vector<intptr_t>{1}), destroyed);

    // Each thread has its own value; a thread's values are destroyed at its end.
    static qzpt_key_t k;
    // A lambda that captures nothing can convert to the plain function pointer the calls take, so
    // the key reaches the threads through a static.
    k = key;
    qzpt_t t;
    qzpt_create(&t, nullptr, [](void*) -> void* {
        void* mine = nullptr;
        // A value found here would have leaked from main's entry; 99 then surfaces as the join
        // result and fails the null check.
        if (qzpt_getspecific(k, &mine) != -1) return reinterpret_cast<void*>(99);
        qzpt_setspecific(k, reinterpret_cast<void*>(7));
        return nullptr;
    }, nullptr);
    void* r;
    qzpt_join(t, &r);
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ((std::vector<intptr_t>{1, 7}), destroyed);
    ASSERT_EQ(0, qzpt_getspecific(key, &v));
    EXPECT_EQ(reinterpret_cast<void*>(2), v);

    // qzpt_exit runs them too.
    qzpt_create(&t, nullptr, [](void*) -> void* {
        qzpt_setspecific(k, reinterpret_cast<void*>(8));
        qzpt_exit(reinterpret_cast<void*>(5));
    }, nullptr);
    qzpt_join(t, &r);
    EXPECT_EQ(reinterpret_cast<void*>(5), r);
    EXPECT_EQ((std::vector<intptr_t>{1, 7, 8}), destroyed);
    // The main thread does not end here, so its remaining value, 2, is destroyed by hand. The
    // key's own record came from malloc in qzpt_key_create and is freed last.
    cthread_run_key_destructors(cthread_self());
    free(key);
}

// The two calls pass different functions, which shows that the flag belongs to the once object and
// not to the function.
TEST_F(Threads, OnceRunsOnce) {
    static int calls = 0;
    qzpt_once_t once{};
    qzpt_once(&once, [] { ++calls; });
    qzpt_once(&once, [] { ++calls; });
    EXPECT_EQ(1, calls);
}

TEST_F(Threads, AttributesAndStackSizes) {
    qzpt_attr_t a;
    qzpt_attr_init(&a);
    EXPECT_EQ(32704, a);
    errno = 0;
    EXPECT_EQ(-1, qzpt_attr_destroy(&qzpt_attr_default));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(-1, qzpt_attr_destroy(nullptr));
    EXPECT_EQ(0, qzpt_attr_destroy(&a));
    EXPECT_EQ(0, a);
    EXPECT_EQ(-1, qzpt_attr_setstacksize(nullptr, 1));

    // A thread that needs a new context gets the attribute's stack size.
    ASSERT_EQ(0, qzpt_attr_setstacksize(&a, 512 * 1024));
    size_t got = 0;
    qzpt_attr_getstacksize(&a, &got);
    EXPECT_EQ(512u * 1024, got);
    static size_t seen;
    qzpt_t t;
    // The stack size only matters when a context is made; a thread put on an idle context would
    // report the size that context already had.
    qzpt_create(&t, &a, [](void*) -> void* {
        cproc_stack(nullptr, &seen);
        return nullptr;
    }, nullptr);
    void* r;
    qzpt_join(t, &r);
    // The reported size includes the guard page: with 4096-byte pages, 524288 + 4096 = 528384.
    EXPECT_EQ(512u * 1024 + cthread_page_size(), seen);
    EXPECT_EQ(256u * 1024, cthread_stack_size());  // restored after the creation
}

// Uses no fixture, since SetUp would choose a size first. It needs a process in which nothing has
// started the package yet. With 4096-byte pages the expected size is 44992.
TEST(ThreadsDefaults, FirstContextSetsTheDefaultStackSize) {
    cthread_init();
    EXPECT_EQ(49088u - cthread_page_size(), cthread_stack_size());
    EXPECT_STREQ("main", cthread_name(cthread_self()));
    EXPECT_EQ(1, cproc_count());
    cthread_init();  // later calls do nothing
    EXPECT_EQ(1, cthread_cproc_total());
}

// All contexts run on one system thread and so share one errno, which a switch must save and
// restore. Main sets 7 and yields, the thread sets 5 and yields, main still reads 7, and the join
// resumes the thread, which still reads 5.
TEST_F(Threads, ErrnoIsKeptPerContext) {
    static int threadSaw = -1;
    qzpt_t t;
    qzpt_create(&t, nullptr, [](void*) -> void* {
        errno = 5;
        qzpt_yield(nullptr);
        threadSaw = errno;
        return nullptr;
    }, nullptr);
    errno = 7;
    qzpt_yield(nullptr);
    EXPECT_EQ(7, errno);
    void* r;
    qzpt_join(t, &r);
    EXPECT_EQ(5, threadSaw);
}

TEST_F(Threads, ContextLimitQueuesThreads) {
    // The limit counts main's context too, so 2 leaves a single one for the workers: a, b and c
    // run on it one after another.
    cthread_set_cproc_limit(2);
    EXPECT_EQ(2, cthread_cproc_limit());
    qzpt_t t[3];
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) qzpt_create(&t[i], nullptr, record, const_cast<char*>(names[i]));
    for (auto& th : t) {
        void* r;
        qzpt_join(th, &r);
    }
    EXPECT_EQ(2, cthread_cproc_total());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), events);
}

TEST_F(Threads, DebugTrace) {
    int st = 0;
    std::string out = inChild(
        [] {
            // Set in the child only, so the trace stays off for the tests that follow in this
            // process.
            cthread_debug = 1;
            qzpt_t t;
            qzpt_create(&t, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
            cthread_set_name(t, "worker");
            void* r;
            qzpt_join(t, &r);
        },
        &st);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
    // Each fragment is searched for on its own, so their order in the trace is not checked.
    for (const char* line : {"[main] fork()\n", "[idle] cthread_body(", "[main] join(worker)\n",
                             "[worker] done()\n", "] cproc_create:"})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
}

TEST_F(Threads, MainExitWaitsForTheOthers) {
    int st = 0;
    std::string out = inChild(
        [] {
            qzpt_t t;
            qzpt_create(&t, nullptr, [](void*) -> void* {
                printf("worker ran\n");
                return nullptr;
            }, nullptr);
            cthread_detach(t);
            // Ends the child before inChild reaches its own _exit(0). Status 3 therefore shows
            // that the exit value became the process status, and the printed line that the
            // detached worker ran first.
            qzpt_exit(reinterpret_cast<void*>(3));
        },
        &st);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(3, WEXITSTATUS(st));
    EXPECT_EQ("worker ran\n", out);
}

TEST_F(Threads, EveryThreadBlockedEndsTheProcess) {
    int st = 0;
    std::string out = inChild(
        [] {
            qzpt_mutex_t m;
            qzpt_mutex_init(&m, nullptr);
            qzpt_mutex_lock(&m);
            // Main is the only thread, so blocking here leaves nothing to run. Had the call
            // returned, the line below would be flushed and the child would exit with 0.
            qzpt_mutex_lock(&m);  // nobody is left to unlock it
            printf("not reached\n");
        },
        &st);
    ASSERT_TRUE(WIFSIGNALED(st)) << st << "\n" << out;
    EXPECT_EQ(SIGABRT, WTERMSIG(st));
    EXPECT_EQ(0u, out.find("\n*** All C threads are blocked. ***\nFile ")) << out;
    EXPECT_NE(std::string::npos, out.find(": assertion p failed.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("not reached"));
}

TEST_F(Threads, JoiningADetachedThreadIsAnAssertion) {
    int st = 0;
    std::string out = inChild(
        [] {
            qzpt_t t;
            qzpt_create(&t, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
            // Detached before it has run, so the thread still exists when the join is tried.
            cthread_detach(t);
            void* r;
            qzpt_join(t, &r);
        },
        &st);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGABRT) << st << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("assertion p failed.")) << out;
}

TEST_F(Threads, GuardPageStopsAThreadThatRunsOffItsStack) {
    int st = 0;
    std::string err;
    std::string out = inChild(
        [] {
            qzpt_t t;
            qzpt_create(&t, nullptr, [](void*) -> void* {
                void* base = nullptr;
                size_t size = 0;
                cproc_stack(&base, &size);
                printf("stack %s\n", base != nullptr && size > cthread_page_size() ? "ok" : "missing");
                // A fatal signal discards buffered output, so the line is flushed before the write
                // that should fault.
                fflush(stdout);
                // The lowest page of the allocation: where an overflow lands.
                *static_cast<volatile char*>(base) = 1;
                printf("wrote past the stack\n");
                return nullptr;
            }, nullptr);
            void* r;
            qzpt_join(t, &r);
        },
        &st, &err);
    EXPECT_EQ(0u, out.find("stack ok\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("wrote past the stack")) << out;
    // A fault: the signal itself, or the address sanitizer's report of it.
    bool faulted = (WIFSIGNALED(st) && WTERMSIG(st) == SIGSEGV) ||
                   (WIFEXITED(st) && WEXITSTATUS(st) != 0 && err.find("SEGV") != std::string::npos);
    // Under the address sanitizer the child exits with an error status instead of dying from the
    // signal, so its report on standard error is accepted as well.
    EXPECT_TRUE(faulted) << st << "\n" << out << err;
}

// Asks the dynamic linker which loaded object holds cthread_init and which holds pthread_create.
// The two paths must differ, or the package would have taken over the system's name.
TEST(ThreadsSymbols, TheSystemThreadLibraryKeepsItsNames) {
    // The program's pthread_create is the C library's, and real threads work
    // beside the package.
    Dl_info self{}, found{};
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&cthread_init), &self));
    void* create = dlsym(RTLD_DEFAULT, "pthread_create");
    ASSERT_NE(nullptr, create);
    ASSERT_NE(0, dladdr(create, &found));
    EXPECT_STRNE(self.dli_fname, found.dli_fname);
    cthread_init();
    pthread_t real;
    static int ran = 0;
    ASSERT_EQ(0, pthread_create(&real, nullptr, [](void*) -> void* { ran = 1; return nullptr; }, nullptr));
    // The join orders the thread's write before the read below, so a plain int is enough even
    // though this is a real second thread.
    ASSERT_EQ(0, pthread_join(real, nullptr));
    EXPECT_EQ(1, ran);
}

}  // namespace
