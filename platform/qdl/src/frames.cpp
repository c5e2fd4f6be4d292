// The eh_ frames: a per-thread stack of frames, each holding at most one
// exception, kept as a copy of its own class so it can be raised again.
#include "frames.h"

#include <memory>
#include <vector>

#include "qdl.h"
#include "qdlmem.h"

namespace {

struct Frame {
    std::unique_ptr<wqx::Exception> framework;  // a framework exception
    std::exception_ptr foreign;                 // any other exception
    bool handled = false;
    bool holds() const { return framework || foreign; }
};

// Far more than any caller nests; more means frames are not being closed.
constexpr size_t kMaxFrames = 4096;

thread_local std::vector<Frame> frames;

Frame* frameAt(int number) {
    if (number < 1 || static_cast<size_t>(number) > frames.size()) return nullptr;
    return &frames[static_cast<size_t>(number) - 1];
}

// Gives an exception to the frame below `number` (which replaces what that
// frame held), or throws it when there is none.
void deliver(Frame taken, int number) {
    if (Frame* outer = frameAt(number - 1)) {
        *outer = std::move(taken);
        outer->handled = false;
        return;
    }
    if (taken.framework) taken.framework->raise();
    std::rethrow_exception(taken.foreign);
}

}  // namespace

namespace qdl {

bool frameWaiting() { return !frames.empty() && !frames.back().holds(); }

void captureInFrame() {
    Frame& f = frames.back();
    try {
        throw;
    } catch (const wqx::Exception& e) {
        f.framework.reset(e.clone());
    } catch (...) {
        f.foreign = std::current_exception();
    }
    f.handled = false;
}

}  // namespace qdl

extern "C" {

int eh_push_try(void) {
    if (frames.size() >= kMaxFrames) qdl::fatal("eh_push_try: too many open exception frames");
    frames.emplace_back();
    return static_cast<int>(frames.size());
}

int eh_raised(int frame) {
    Frame* f = frameAt(frame);
    return f && f->holds() ? 1 : 0;
}

int eh_catch(int frame, const char* typeName) {
    Frame* f = frameAt(frame);
    if (!f || !f->framework || !f->framework->isA(typeName)) return 0;
    f->handled = true;
    return 1;
}

const QDL_ExceptionRecord* eh_current(int frame) {
    Frame* f = frameAt(frame);
    return f && f->framework ? &f->framework->record() : nullptr;
}

const char* eh_current_type(void) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->framework) return it->framework->typeName();
        if (it->foreign) return "UnknownException";
    }
    return nullptr;
}

void eh_again(int frame) {
    Frame* f = frameAt(frame);
    if (!f || !f->holds()) return;
    Frame taken = std::move(*f);
    *f = Frame();
    deliver(std::move(taken), frame);
}

void eh_pop_try(int frame) {
    Frame* f = frameAt(frame);
    if (!f) return;
    Frame taken = std::move(*f);
    frames.resize(static_cast<size_t>(frame) - 1);
    if (taken.holds() && !taken.handled) deliver(std::move(taken), frame);
}

}  // extern "C"
