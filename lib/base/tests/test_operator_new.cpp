// The system's operator new and the allocation wrappers. The test build links
// AddressSanitizer, whose operator new replaces ours in the test programs, so
// the logic is exercised through __builtin_new and its internal form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "qzutil.h"

namespace {

int handler_calls = 0;
void countingHandler() { ++handler_calls; }

size_t last_request = 0;
void* exhausted(size_t size) {
    last_request = size;
    return nullptr;
}
void* recording(size_t size) {
    last_request = size;
    return std::malloc(size);
}

// Installs a handler for one test and puts the previous one back.
class OperatorNew : public ::testing::Test {
protected:
    void SetUp() override {
        handler_calls = 0;
        previous_ = set_new_handler(countingHandler);
    }
    void TearDown() override { EXPECT_EQ(countingHandler, set_new_handler(previous_)); }
    void (*previous_)() = nullptr;
};

TEST_F(OperatorNew, SizeZeroGivesDistinctUsableBlocks) {
    std::set<void*> seen;
    void* blocks[8];
    for (void*& b : blocks) {
        b = __builtin_new(0);
        ASSERT_NE(nullptr, b);
        EXPECT_TRUE(seen.insert(b).second) << "two size-0 objects share an address";
    }
    for (void* b : blocks) __builtin_delete(b);

    void* p = qzinternal::allocateForNew(0, recording);
    EXPECT_EQ(1u, last_request);
    std::free(p);
    EXPECT_EQ(0, handler_calls);
}

TEST_F(OperatorNew, ExhaustionCallsTheHandlerOnceAndGivesNull) {
    EXPECT_EQ(nullptr, qzinternal::allocateForNew(4096, exhausted));
    EXPECT_EQ(4096u, last_request);
    EXPECT_EQ(1, handler_calls);
    EXPECT_EQ(nullptr, qzinternal::allocateForNew(0, exhausted));
    EXPECT_EQ(2, handler_calls);
}

TEST_F(OperatorNew, ExhaustionWithoutAHandlerGivesNull) {
    set_new_handler(nullptr);
    EXPECT_EQ(nullptr, qzinternal::allocateForNew(100, exhausted));
    EXPECT_EQ(0, handler_calls);
    set_new_handler(countingHandler);
}

TEST_F(OperatorNew, SetNewHandlerReturnsThePreviousHandler) {
    EXPECT_EQ(countingHandler, set_new_handler(nullptr));
    EXPECT_EQ(nullptr, set_new_handler(countingHandler));
}

TEST_F(OperatorNew, OrdinaryAllocationAndDelete) {
    auto* p = static_cast<char*>(__builtin_new(64));
    ASSERT_NE(nullptr, p);
    std::memset(p, 1, 64);
    __builtin_delete(p);
    __builtin_delete(nullptr);
    EXPECT_EQ(0, handler_calls);
}

TEST(Allocation, ZeroSizedRequestsSucceed) {
    void* m = malloc_new(0);
    EXPECT_NE(nullptr, m);
    auto* c = static_cast<unsigned char*>(calloc_new(0, 8));
    ASSERT_NE(nullptr, c);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(0, c[i]);

    auto* r = static_cast<char*>(realloc_new(nullptr, 5));
    ASSERT_NE(nullptr, r);
    std::memcpy(r, "abcd", 5);
    r = static_cast<char*>(realloc_new(r, 100));
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("abcd", r);
    // Shrinking to 0 must leave a live block, not free it behind a null result.
    r = static_cast<char*>(realloc_new(r, 0));
    ASSERT_NE(nullptr, r);
    std::free(r);
    std::free(c);
    std::free(m);
}

TEST(PureVirtual, CallAborts) { EXPECT_DEATH(__pure_virtual_called(), "pure virtual"); }

}  // namespace
