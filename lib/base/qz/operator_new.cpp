// The system's operator new and delete and the new-handler.
//
// Every class and array allocation of every program that links libqz comes
// here. Callers throughout the system test the result of new for null, so on
// exhaustion this operator returns null (after one call of the new-handler)
// instead of throwing.
#include "qzutil.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<void (*)()> installed_handler{nullptr};
}  // namespace

namespace qzinternal {

void* allocateForNew(size_t size, void* (*rawAllocate)(size_t)) {
    // new of size 0 must still give a distinct object: callers compare such
    // pointers and take null for failure.
    void* block = rawAllocate(size == 0 ? 1 : size);
    if (block) return block;
    if (void (*handler)() = installed_handler.load()) handler();
    return nullptr;
}

}  // namespace qzinternal

void* __builtin_new(size_t size) { return qzinternal::allocateForNew(size, std::malloc); }

void __builtin_delete(void* ptr) {
    if (ptr) std::free(ptr);
}

void (*set_new_handler(void (*handler)()))() { return installed_handler.exchange(handler); }

void __pure_virtual_called() {
    static const char text[] = "pure virtual function called\n";
    std::fwrite(text, 1, sizeof text - 1, stderr);
    std::abort();
}

// The global operators. The forms not replaced here (aligned, nothrow) are the
// C++ library's, which come back to these or manage their own blocks.
void* operator new(std::size_t size) { return __builtin_new(size); }
void* operator new[](std::size_t size) { return __builtin_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return __builtin_new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return __builtin_new(size); }
void operator delete(void* ptr) noexcept { __builtin_delete(ptr); }
void operator delete[](void* ptr) noexcept { __builtin_delete(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { __builtin_delete(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { __builtin_delete(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { __builtin_delete(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { __builtin_delete(ptr); }
