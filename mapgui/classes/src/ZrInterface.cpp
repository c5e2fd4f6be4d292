#include "classes/ZrInterface.h"

#include <unordered_set>

namespace {

// Every window between its constructor and its destructor. Built on first
// use and never freed: windows may outlive static destruction order.
std::unordered_set<const ZrInterface*>& liveWindows() {
    static auto* set = new std::unordered_set<const ZrInterface*>;
    return *set;
}

}  // namespace

ZrInterface::ZrInterface() : guard1(kWindowGuard), guard2(kWindowGuard) { liveWindows().insert(this); }

ZrInterface::~ZrInterface() {
    guard1 = 0;
    guard2 = 0;
    liveWindows().erase(this);
}

bool ZrInterface::isLive(const ZrInterface* window) {
    return window != nullptr && liveWindows().count(window) != 0;
}

Relative::Relative(ZrInterface* parent) : children_(new ObjectLst), parent_(parent) {}

Relative::~Relative() {
    if (parent_ && parent_->removeChild(this) == fwChildListEmpty) delete parent_;
    delete children_;
    children_ = nullptr;
}

int Relative::addChild(ZrInterface* child) {
    // The newest child first; a child added twice has two entries.
    if (children_) children_->insert(child);
    return fwDone;
}

int Relative::removeChild(ZrInterface* child) {
    if (!children_) return fwChildListEmpty;
    children_->remove(child);
    return children_->length() == 0 ? fwChildListEmpty : fwDone;
}
