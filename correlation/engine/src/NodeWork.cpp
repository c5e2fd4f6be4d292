// A node's slow work for one event, and the event's way on afterwards.
#include "nodework.h"

#include <memory>

#include "dnode.h"
#include "zrevent.h"

namespace nodework {

namespace {
// The node and the event stay alive while their work may still come back,
// and are let go with the continuation, called or dropped.
struct Held {
    Dnode* node;
    EventData* event;
    Held(Dnode* n, EventData* e) : node(n), event(e) {
        ZR_REF(node, "nodework::offLoop()");
        if (event) ZR_REF(event, "nodework::offLoop()");
    }
    ~Held() {
        if (event) ZR_UNREF(event, "nodework::offLoop()");
        ZR_UNREF(node, "nodework::offLoop()");
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};
std::shared_ptr<Verdict>& current() {
    static std::shared_ptr<Verdict>* v = new std::shared_ptr<Verdict>;
    return *v;
}
}  // namespace

VerdictScope::VerdictScope(std::shared_ptr<Verdict> v) : saved_(std::move(current())) { current() = std::move(v); }
VerdictScope::~VerdictScope() { current() = std::move(saved_); }

bool afterWork(Dnode* node, EventData* event, std::function<void()> f) {
    auto held = std::make_shared<Held>(node, event);
    return offloop::afterLane([held, f] { f(); });
}

Taken offLoop(Dnode* node, EventData* event, const std::string& what, int deadlineMs, std::function<int()> work,
             std::function<bool(int result, offloop::End how)> passOn) {
    if (!offloop::enabled()) return Taken::inPlace;
    auto held = std::make_shared<Held>(node, event);
    std::shared_ptr<Verdict> verdict = current();
    if (verdict) ++verdict->handedIn;
    auto done = [held, passOn, verdict](int result, offloop::End how) {
        if (!passOn(result, how)) return;
        // The rule sets cleared the mark long ago; what this branch
        // handles is this branch's alone, and its rule set's verdict.
        EventInst* inst = held->event ? held->event->eventInst(0) : nullptr;
        if (inst) inst->setHandled(0);
        VerdictScope within(verdict);
        held->node->resolveChildren(held->event);
        if (inst && inst->isHandled() && verdict) verdict->handled = true;
        if (inst) inst->setHandled(0);
    };
    return offloop::submit(what, deadlineMs, std::move(work), std::move(done)) ? Taken::offLoop : Taken::refused;
}

}  // namespace nodework
