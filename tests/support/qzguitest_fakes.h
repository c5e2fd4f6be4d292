// The call log and the scripting of generated fakes. A fake function records
// "Class::name(args)" (this first, as "this=0x..") in one process-wide log and
// answers, in this order of preference: a handler registered for its name
// (it sees this and the arguments), the next value queued for its name, or a
// value-initialised result.
#pragma once

#include <any>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qzfake {

// Thrown by the fake of a function that never returns (after recording the
// call), so a test can see the call and go on.
struct NoReturn {
    std::string name;
};

struct Call {
    std::string name;                 // qualified name, "Atlas::getField"
    const void* self = nullptr;       // the object of a member call, else null
    std::vector<std::string> args;    // each argument as text
    std::string text() const;         // "Atlas::getField(this=0x.., \"IP Status\")"
};

// Everything fakes recorded since the last clear(), in call order.
const std::vector<Call>& calls();
// The calls of one name, in order.
std::vector<Call> callsTo(const std::string& name);
// The recorded calls as text, one per line.
std::string log();
// Forgets the log, queued values and handlers.
void clear();

void record(const std::string& name, const void* self, std::vector<std::string> args);

// Queues a value for the next call of name (values are used in order).
template <class R>
void returns(const std::string& name, R value);
// A handler for every call of name: R(const void* self, Args...), with the
// fake's exact parameter types.
template <class T>
struct NonDeduced {
    using type = T;
};
template <class R, class... A>
void onCall(const std::string& name, typename NonDeduced<std::function<R(const void*, A...)>>::type handler);

// ---- used by generated code -------------------------------------------------

std::deque<std::any>& queueFor(const std::string& name);
std::any* handlerFor(const std::string& name);    // null when none is set
std::any* handlerSlot(const std::string& name);   // created when missing

template <class T>
std::string text(const T& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*>) {
        if (!v) return "null";
        return "\"" + std::string(v) + "\"";
    } else if constexpr (std::is_pointer_v<D> || std::is_same_v<D, std::nullptr_t>) {
        if (!v) return "null";
        char buf[32];
        snprintf(buf, sizeof buf, "%p", reinterpret_cast<const void*>(v));
        return buf;
    } else if constexpr (std::is_enum_v<D>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<D>) {
        return std::to_string(v);
    } else if constexpr (std::is_floating_point_v<D>) {
        return std::to_string(v);
    } else {
        return "{...}";
    }
}

// A value-initialised object of T that lives for the whole process: what a
// fake constructor hands its base class.
template <class T>
std::remove_reference_t<T>& zero() {
    static std::remove_cv_t<std::remove_reference_t<T>> v{};
    return v;
}

// What a fake constructor hands its real base class for one argument: a
// value-initialised object, except that a pointer to a plain number, flag or
// enumeration points at a zeroed store of its own, since a base constructor
// writes its status through such a pointer.
template <class T>
decltype(auto) baseArgument() {
    using D = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_pointer_t<D>;
        if constexpr (!std::is_const_v<P> && (std::is_arithmetic_v<P> || std::is_enum_v<P>)) {
            static P store{};
            store = P{};
            return static_cast<D>(&store);
        } else {
            return zero<T>();
        }
    } else {
        return zero<T>();
    }
}

// A pointer recorded by its address only: a typedef'd char pointer such as
// Xt's Boolean* flag points at one byte, not at a string.
template <bool Address, class T>
std::string textAt(const T& v) {
    if constexpr (Address && std::is_pointer_v<std::decay_t<T>>) {
        if (!v) return "null";
        char buf[32];
        snprintf(buf, sizeof buf, "%p", reinterpret_cast<const void*>(v));
        return buf;
    } else {
        return text(v);
    }
}

template <unsigned long Addresses, class... A, std::size_t... I>
std::vector<std::string> texts(std::index_sequence<I...>, const A&... args) {
    return {textAt<((Addresses >> I) & 1UL) != 0>(args)...};
}

// Bit i of Addresses set: argument i is recorded by its address.
template <unsigned long Addresses, class R, class... A>
R invokeRecording(const char* name, const void* self, A... args) {
    record(name, self, texts<Addresses>(std::index_sequence_for<A...>{}, args...));
    using V = std::remove_cv_t<std::remove_reference_t<R>>;
    if (std::any* h = handlerFor(name)) {
        if (auto* f = std::any_cast<std::function<R(const void*, A...)>>(h)) return (*f)(self, args...);
    }
    if constexpr (std::is_void_v<R>) {
        std::deque<std::any>& q = queueFor(name);
        if (!q.empty()) q.pop_front();
        return;
    } else if constexpr (std::is_reference_v<R>) {
        static V slot{};
        std::deque<std::any>& q = queueFor(name);
        if (!q.empty()) {
            if (auto* v = std::any_cast<V>(&q.front())) slot = *v;
            q.pop_front();
        }
        return slot;
    } else {
        std::deque<std::any>& q = queueFor(name);
        if (!q.empty()) {
            std::any front = std::move(q.front());
            q.pop_front();
            if (auto* v = std::any_cast<V>(&front)) return *v;
        }
        return V{};
    }
}

template <class R, class... A>
R invoke(const char* name, const void* self, A... args) {
    return invokeRecording<0UL, R, A...>(name, self, args...);
}

template <class R>
void returns(const std::string& name, R value) {
    queueFor(name).push_back(std::any(value));
}

template <class R, class... A>
void onCall(const std::string& name, typename NonDeduced<std::function<R(const void*, A...)>>::type handler) {
    *handlerSlot(name) = std::any(std::move(handler));
}


}  // namespace qzfake
