// Allocation of list holders.
//
// A _List frees every holder the same way whether it is a plain _ListItem or
// an _OListItem of an ordered list (or a subclass's own larger holder), so
// holders are raw storage of the system's operator new, constructed in place
// and given back without a sized delete. The holders are trivially
// destructible, so no destructor needs to run.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "qzlist.h"

namespace qzcontainers {

static_assert(std::is_trivially_destructible<_ListItem>::value, "list holders are freed as raw storage");
static_assert(std::is_trivially_destructible<_OListItem>::value, "list holders are freed as raw storage");

// Null when the system's operator new has no memory left.
template <class T, class... Args>
T* newHolder(Args&&... args) {
    void* p = ::operator new(sizeof(T), std::nothrow);
    return p != nullptr ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

inline void freeHolder(_ListItem* item) {
    ::operator delete(static_cast<void*>(item));
}

}  // namespace qzcontainers
