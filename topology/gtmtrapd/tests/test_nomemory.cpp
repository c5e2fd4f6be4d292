// The trap conversion when memory runs out: this program replaces operator
// new so that the n-th allocation from now fails. Each allocation of a
// conversion fails in turn: the trap is refused with 0xE0000002 or its
// entry is whole, and nothing leaks (LeakSanitizer checks at exit).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "trapsamples.h"

namespace {

std::atomic<long> g_countdown{-1};

void* tryAlloc(std::size_t n) {
    long left = g_countdown.load();
    if (left == 0) {
        g_countdown = -1;
        return nullptr;
    }
    if (left > 0) g_countdown = left - 1;
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace traptest;

namespace {

TEST(TrapConversionNoMemory, EachAllocationFailsInTurn) {
    DecodedTrap t(0x7000000E);
    t.objectId(column(ARC, 4), {1, 3, 6, 1, 4, 1, 9})
        .octets(column(ARC, 5), "campus")
        .integer(column(ARC, 7), 3)
        .octets(column(ARC, 8), "router-1")
        .integer(column(ARC, 9), 0)
        .octets(column(ARC, 2), "uplink")
        .objectId(column(ARC, 12), {1, 3});
    bool whole = false;
    int failures = 0;
    for (long n = 0; !whole && n < 200; n++) {
        g_countdown = n;
        Converted c = convert(t);
        bool failedOne = g_countdown.load() == -1 && n >= 0;
        g_countdown = -1;
        std::unique_ptr<Entry> e(c.entry);
        if (e != nullptr) {
            // A whole entry: every string the trap carried is there.
            EXPECT_EQ("campus", text(e->getRow().arcEntry.aEndpointName)) << n;
            EXPECT_EQ("router-1", text(e->getRow().arcEntry.zEndpointName)) << n;
            EXPECT_EQ("uplink", text(e->getRow().arcEntry.label)) << n;
            EXPECT_EQ("1.3", text(e->getRow().arcEntry.managementExtension)) << n;
            whole = !failedOne;
        } else {
            EXPECT_EQ(0xE0000002u, static_cast<uint32_t>(c.error)) << n;
            failures++;
        }
        EXPECT_EQ(0, pendingStrings.length()) << n;
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(failures, 5);
}

}  // namespace
