// The groups this run has met, each with the number of users that name it.
// A group lives as long as users belong to it: when a release takes its
// last reference, what the table was given to do with an emptied group runs
// (the main window deletes its profile, asking first when it holds domain
// profiles). The table is filled from the first user list and from the
// user dialog's saves and never shrinks during the run; an entry whose
// count reached 0 keeps its slot.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>

namespace zrsadmin {

class Groups {
public:
    // One reference, copies of both texts.
    Groups(const std::string& name, const std::string& profilePath);

    int AddRef() { return ++count_; }
    const char* GetName() const { return name_.c_str(); }
    const char* ProfilePath() const { return path_.c_str(); }
    int Count() const { return count_; }
    // One reference less; the new count. When it reaches 0 the emptied
    // group's action runs, and *result becomes what it answers (a question
    // it opened, else parent). A count already at 0 only goes below.
    int Release(Widget parent, Widget* result, bool cascade);
    // Unmanages the dialog given as client data, and destroys its dialog
    // shell: a question's answer closes the dialog the release came from.
    static void UnmanageParentCbk(Widget, XtPointer parent, XtPointer);

private:
    int count_ = 1;
    std::string name_, path_;
};

class GroupList {
public:
    enum { kSlots = 100 };
    // The action for a group whose last reference went: its answer is the
    // question it opened over parent, or parent when none was needed.
    using Emptied = std::function<Widget(const Groups& group, Widget parent, bool cascade)>;

    GroupList() = default;
    GroupList(const GroupList&) = delete;
    GroupList& operator=(const GroupList&) = delete;
    ~GroupList() { Clear(); }

    // Every slot empty.
    void Clear();
    // The slot of the group, -1 when it has none.
    int Find(const std::string& name) const;
    // One reference more and the new count; -1 when the group has no entry.
    int AddRef(const std::string& name);
    // A new entry with one reference and its slot; -1 when the name has an
    // entry already, or when every slot is taken (such a group is then
    // never deleted for want of users: it stays, as its profiles do).
    int Add(const std::string& name, const std::string& profilePath);
    // The entry's Release; -1 when the group has no entry.
    int Release(const std::string& name, Widget parent, Widget* result, bool cascade);

    int Entries() const { return entries_; }
    const Groups* Entry(int slot) const { return slot >= 0 && slot < entries_ ? slots_[slot] : nullptr; }

    void SetEmptied(Emptied action) { emptied_ = std::move(action); }
    Widget RunEmptied(const Groups& group, Widget parent, bool cascade) const {
        return emptied_ ? emptied_(group, parent, cascade) : parent;
    }

private:
    int entries_ = 0;
    Groups* slots_[kSlots] = {};
    Emptied emptied_;
};

// The program's one table, made empty at start.
extern GroupList _curGroupList;

}  // namespace zrsadmin
