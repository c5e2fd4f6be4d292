/*
 * Holds the one log of calls and the scripted answers, queues and handlers both keyed by function
 * name, that the fakes of the whole process share. The header's templates record a call here
 * first, then look up its handler, and turn to its queue only when no handler answered. Tests read
 * the log back as text or as Call entries.
 */
#include "qzguitest_fakes.h"

namespace qzfake {
namespace {

struct State {
    std::vector<Call> calls;
    std::map<std::string, std::deque<std::any>> queues;
    std::map<std::string, std::any> handlers;
};

// Built on first use: fakes may be called from other objects' static
// constructors.
State& state() {
    // It is never deleted, so a fake called from a static destructor at exit still finds it.
    static State* s = new State;
    return *s;
}

}  // namespace

std::string Call::text() const {
    std::string out = name + "(";
    bool first = true;
    if (self) {
        char buf[40];
        snprintf(buf, sizeof buf, "this=%p", self);
        out += buf;
        first = false;
    }
    for (const std::string& a : args) {
        if (!first) out += ", ";
        out += a;
        first = false;
    }
    return out + ")";
}

const std::vector<Call>& calls() { return state().calls; }

std::vector<Call> callsTo(const std::string& name) {
    std::vector<Call> out;
    for (const Call& c : state().calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

std::string log() {
    std::string out;
    for (const Call& c : state().calls) out += c.text() + "\n";
    return out;
}

void clear() {
    state().calls.clear();
    state().queues.clear();
    state().handlers.clear();
}

void record(const std::string& name, const void* self, std::vector<std::string> args) {
    state().calls.push_back(Call{name, self, std::move(args)});
}

// Looking up a name with nothing queued creates its empty queue, so callers test empty() before
// taking a value.
std::deque<std::any>& queueFor(const std::string& name) { return state().queues[name]; }

std::any* handlerFor(const std::string& name) {
    auto it = state().handlers.find(name);
    return it == state().handlers.end() ? nullptr : &it->second;
}

std::any* handlerSlot(const std::string& name) { return &state().handlers[name]; }

}  // namespace qzfake
