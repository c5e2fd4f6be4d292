// The alarm manager, each case in a forked child (its list, timer and
// signal disposition are the process's): order of equal expiries, alarms
// of 0 seconds outside and inside a dispatch, removal of unknown handles,
// remove_matching's stop, the last instance discarding what is pending,
// block_state, and the signal itself: recorded by the handler, never a
// callback inside it, the callbacks run from dispatch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "alarmmgr.h"
#include "aotclock.h"
#include "qztest.h"

namespace {

// Runs f in a child; f returns 0, or the line of the check that failed.
void inChild(const std::function<int()>& f) {
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(f());
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the check at line " << WEXITSTATUS(status) << " failed (line mod 256)";
}

#define CHECK(c)                                            \
    do {                                                    \
        if (!(c)) return (__LINE__ & 255) ? (__LINE__ & 255) : 1; \
    } while (0)

std::string order;
void mark(void* d) { order += static_cast<const char*>(d); }

TEST(AlarmMgr, EqualExpiriesRunInTheOrderAdded) {
    inChild([] {
        AotClock::set(1000);
        AlarmMgr m;
        m.add_alarm(const_cast<char*>("a"), mark, 5);
        m.add_alarm(const_cast<char*>("b"), mark, 5);
        m.add_alarm(const_cast<char*>("c"), mark, 3);
        m.add_alarm(const_cast<char*>("d"), mark, 5);
        AotClock::set(1004);
        AlarmMgr::dispatch();
        CHECK(order == "c");
        AotClock::set(1005);
        AlarmMgr::dispatch();
        CHECK(order == "cabd");
        CHECK(AlarmMgr::head == nullptr);
        return 0;
    });
}

AlarmMgr* current = nullptr;
void addFromCallback(void*) {
    order += "x";
    current->add_alarm(const_cast<char*>("y"), mark, 0);
    order += "|";  // y has not run yet: it waits for the outer dispatch
}

TEST(AlarmMgr, ZeroSecondsOutsideAndInsideADispatch) {
    inChild([] {
        AotClock::set(1000);
        AlarmMgr m;
        current = &m;
        m.add_alarm(const_cast<char*>("a"), mark, 0);
        CHECK(order == "a");  // ran before add_alarm returned
        m.add_alarm(nullptr, addFromCallback, 2);
        AotClock::set(1002);
        AlarmMgr::dispatch();
        CHECK(order == "ax|y");
        CHECK(m.block_state() == 0);
        return 0;
    });
}

int keepAll(void*, void*) { return -2; }
int removeB(void* d, void*) { return std::string(static_cast<const char*>(d)) == "b" ? -1 : 0; }

TEST(AlarmMgr, RemovalAndRemoveMatching) {
    inChild([] {
        AotClock::set(1000);
        AlarmMgr m;
        AlarmNode* a = m.add_alarm(const_cast<char*>("a"), mark, 5);
        m.add_alarm(const_cast<char*>("b"), mark, 6);
        m.add_alarm(const_cast<char*>("c"), mark, 7);
        AlarmNode stranger{};
        CHECK(!m.remove_alarm(&stranger));
        CHECK(m.block_state() == 0);
        m.remove_matching(nullptr, keepAll);
        int n = 0;
        for (AlarmNode* p = AlarmMgr::head; p; p = p->next) ++n;
        CHECK(n == 3);
        m.remove_matching(nullptr, removeB);
        CHECK(m.remove_alarm(a));
        CHECK(!m.remove_alarm(a));
        AotClock::set(1010);
        AlarmMgr::dispatch();
        CHECK(order == "c");
        return 0;
    });
}

TEST(AlarmMgr, LastInstanceDiscardsPendingAlarms) {
    inChild([] {
        AotClock::set(1000);
        {
            AlarmMgr first;
            {
                AlarmMgr second;
                second.add_alarm(const_cast<char*>("a"), mark, 5);
                CHECK(AlarmMgr::count == 2);
            }
            CHECK(AlarmMgr::count == 1);
            CHECK(AlarmMgr::head != nullptr);  // only counted down
        }
        CHECK(AlarmMgr::count == 0);
        CHECK(AlarmMgr::head == nullptr);
        AotClock::set(1010);
        AlarmMgr::dispatch();
        CHECK(order.empty());
        sigset_t cur;
        sigprocmask(SIG_BLOCK, nullptr, &cur);
        CHECK(!sigismember(&cur, SIGALRM));
        return 0;
    });
}

TEST(AlarmMgr, BlockState) {
    inChild([] {
        AlarmMgr m;
        CHECK(m.block_state() == 0);
        m.block_alarms();
        m.block_alarms();
        CHECK(m.block_state() == 1);
        m.unblock_alarms();
        CHECK(m.block_state() == 1);
        m.unblock_alarms();
        CHECK(m.block_state() == 0);
        m.unblock_alarms();  // at 0: nothing
        CHECK(AlarmMgr::sig_stack == 0);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGALRM);
        sigprocmask(SIG_BLOCK, &s, nullptr);
        CHECK(m.block_state() == -2);
        return 0;
    });
}

int callbacks = 0;
void count(void*) { ++callbacks; }

TEST(AlarmMgr, TheSignalIsOnlyRecorded) {
    inChild([] {
        AotClock::useSystem();
        AlarmMgr m;
        struct sigaction now {};
        sigaction(SIGALRM, nullptr, &now);
        CHECK(now.sa_handler == AlarmMgr::alrm_handler);
        CHECK(now.sa_flags & SA_RESTART);  // other waits do not see EINTR
        m.add_alarm(nullptr, count, 1);
        // The timer fires; the handler counts it and runs nothing.
        CHECK(qztest::eventually([] { return AlarmMgr::signalsSeen() > 0; }, 10000));
        CHECK(callbacks == 0);
        CHECK(qztest::eventually(
            [] {
                AlarmMgr::dispatch();
                return callbacks == 1;
            },
            5000));
        return 0;
    });
}

TEST(AlarmMgr, ALoopThatOwnsTheSignalKeepsItsHandler) {
    inChild([] {
        struct sigaction mine {};
        mine.sa_handler = SIG_IGN;
        sigaction(SIGALRM, &mine, nullptr);
        AlarmMgr::signalOwnedElsewhere(true);
        AlarmMgr m;
        struct sigaction now {};
        sigaction(SIGALRM, nullptr, &now);
        CHECK(now.sa_handler == SIG_IGN);
        return 0;
    });
}

}  // namespace
