// The action processor base and the list of processors.
#include <ostream>
#include <vector>

#include "actionprocessor.h"
#include "aotlog.h"

// The base version does no work beyond logging an error, after which the walk in processAll() goes
// on to the next processor.
void ActionProcessor::processActions() {
    AOT_ERROR << "Subclasses of ActionProcessor should implement processActions()" << std::endl;
}

void ActionProcessor::releaseResources() {
    AOT_TRACE(AOT_RESOURCES) << "releasing actions for " << static_cast<const void*>(this) << std::endl;
    actions_.releaseAll();
}

int ActionProcessor::addAction(Action* action) {
    actions_.add(action);
    return 0;
}

int ActionProcessor::removeAction(Action* action) {
    actions_.remove(action);
    return 0;
}

ActionProcessorList::~ActionProcessorList() {
    // The entries are copied out and the list emptied before any reference is given back, so code
    // that runs when a processor loses its last reference finds no stale entry here.
    _List held(*this);
    clear();
    _ListIter it(held);
    for (void* p = it(); p; ++it, p = it()) ZR_UNREF(static_cast<ActionProcessor*>(p), "~ActionProcessorList()");
}

void ActionProcessorList::add(ActionProcessor* p) {
    // The list's reference is taken when insert() answers 0; remove() and the destructor each give
    // back one per entry, so the two must stay matched.
    if (p && insert(p) == 0) ZR_REF(p, "ActionProcessorList::add()");
}

void ActionProcessorList::remove(ActionProcessor* p) {
    // A processor that is not listed holds no reference of this list, and dropping one would take
    // it from another holder.
    if (!isIn(p)) return;
    _List::remove(p);
    ZR_UNREF(p, "ActionProcessorList::remove()");
}

void ActionProcessorList::processAll() {
    // A copy: removing a failed processor must not disturb the walk. The
    // few processors a station runs are copied onto the stack: this runs
    // for every event.
    constexpr size_t kFew = 16;
    void* few[kFew];
    std::vector<void*> many;
    size_t n = 0;
    _ListIter at(*this);
    for (void* item = at(); item; ++at, item = at()) {
        // At the seventeenth entry (n == 16) the sixteen on the stack move to the vector, which
        // takes the rest, so the walk reads one array in list order.
        if (n == kFew) many.assign(few, few + kFew);
        if (n < kFew)
            few[n] = item;
        else
            many.push_back(item);
        ++n;
    }
    void* const* walk = n <= kFew ? few : many.data();
    for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<ActionProcessor*>(walk[i]);
        if (p->hasFailed()) {
            AOT_ERROR << "the action processor at " << static_cast<const void*>(p) << " has failed" << std::endl;
            // Resources go first: remove() may drop the last reference, after which p must not be
            // touched.
            p->releaseResources();
            remove(p);
        } else {
            p->processActions();
        }
    }
}
