/*
 * Counts users per group in a fixed table searched by name in order of entry. A release that takes
 * a count from 1 to 0 goes back through the global table, whose action decides what happens to the
 * emptied group.
 */
#include "GroupList.h"

namespace zrsadmin {

GroupList _curGroupList;

Groups::Groups(const std::string& name, const std::string& profilePath) : name_(name), path_(profilePath) {}

int Groups::Release(Widget parent, Widget* result, bool cascade) {
    // Only the step from 1 to 0 runs the action; after any other release *result keeps what the
    // caller put there.
    if (--count_ == 0) {
        const Widget asked = _curGroupList.RunEmptied(*this, parent, cascade);
        if (result) *result = asked;
    }
    return count_;
}

void Groups::UnmanageParentCbk(Widget, XtPointer parent, XtPointer) {
    // Taken down before its shell goes, so that a modal grab goes with it.
    const Widget dialog = static_cast<Widget>(parent);
    XtUnmanageChild(dialog);
    if (XtParent(dialog) && XtIsShell(XtParent(dialog))) XtDestroyWidget(XtParent(dialog));
}

void GroupList::Clear() {
    for (int i = 0; i < entries_; ++i) {
        delete slots_[i];
        slots_[i] = nullptr;
    }
    entries_ = 0;
}

int GroupList::Find(const std::string& name) const {
    for (int i = 0; i < entries_; ++i)
        if (name == slots_[i]->GetName()) return i;
    return -1;
}

int GroupList::AddRef(const std::string& name) {
    const int slot = Find(name);
    return slot < 0 ? -1 : slots_[slot]->AddRef();
}

int GroupList::Add(const std::string& name, const std::string& profilePath) {
    // The slot returned is the old entry count, so it stays valid until Clear.
    if (Find(name) >= 0 || entries_ >= kSlots) return -1;
    slots_[entries_] = new Groups(name, profilePath);
    return entries_++;
}

int GroupList::Release(const std::string& name, Widget parent, Widget* result, bool cascade) {
    const int slot = Find(name);
    return slot < 0 ? -1 : slots_[slot]->Release(parent, result, cascade);
}

}  // namespace zrsadmin
