// A dynamic_cast for the model's objects that remembers its last answers.
//
// The model's classes share Top as a virtual base, so each dynamic_cast
// walks the class graph, and a trap makes several. The answer depends only
// on the object's class and on which of its parts the pointer names: both
// are read from the object in two loads, and a class seen lately costs a
// comparison instead of the walk. The kept answers are the thread's own.
#pragma once

#include <cstddef>
#include <typeinfo>

template <class To, class From>
To* modelCast(From* p) {
    if (p == nullptr) return nullptr;
    struct Seen {
        const std::type_info* type;
        std::ptrdiff_t from, to;
        bool ok;
    };
    constexpr unsigned kKept = 4;
    static thread_local Seen seen[kKept] = {};
    static thread_local unsigned next = 0;
    char* whole = static_cast<char*>(const_cast<void*>(dynamic_cast<const void*>(p)));
    const std::type_info* type = &typeid(*p);
    std::ptrdiff_t from = reinterpret_cast<const char*>(p) - whole;
    for (const Seen& s : seen)
        if (s.type == type && s.from == from) return s.ok ? reinterpret_cast<To*>(whole + s.to) : nullptr;
    To* r = dynamic_cast<To*>(p);
    seen[next++ % kKept] = {type, from, r != nullptr ? reinterpret_cast<char*>(r) - whole : 0, r != nullptr};
    return r;
}
