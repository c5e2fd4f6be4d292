// A recording stand-in for the application strips, in place of their
// generated fake: the generated one builds its strip base with a null parent,
// which the strip base cannot take. This one builds the strip widgets on the
// real strip base under the desk, enters itself with the desk as the column
// and the park do, records each call in the fakes' call log under the same
// names, and keeps just enough state (the applications in order and the
// current one) for a desk to be driven. Icons are not made: that is the
// strips' own business.
#include <vector>

#include "classes/ApplBoxes.h"
#include "classes/ControlDesk.h"
#include "qzguitest_fakes.h"

namespace {

std::string pointerText(const void* p) { return qzfake::text(p); }

// A null application is recorded as a call without arguments. Such a call counts towards the total
// for its name, but countWith in the fixture never matches it, because that compares the first
// argument.
void note(const char* name, const void* self, const void* appl = nullptr) {
    qzfake::record(name, self, appl != nullptr ? std::vector<std::string>{pointerText(appl)} : std::vector<std::string>{});
}

// The applications of a strip, as icon entries without widgets.
std::vector<ApplShell*> listed(ApplScrolledBox* box) {
    std::vector<ApplShell*> out;
    ObjectLstIter it(box->entries);
    while (auto* e = static_cast<IconEntry*>(it++)) out.push_back(static_cast<ApplShell*>(e->data));
    return out;
}

// findEntryByData answers with a status, 0 meaning found, so the entry pointer itself is not
// looked at here.
bool holds(ApplScrolledBox* box, ApplShell* appl) {
    IconEntry* e = nullptr;
    return box->findEntryByData(appl, &e) == 0;
}

// Unlinks the entry before freeing it, so the list never points at a deleted one. The application
// it refers to is left alone, and one that is not in the strip is passed over without effect.
void drop(ApplScrolledBox* box, ApplShell* appl) {
    IconEntry* e = nullptr;
    if (box->findEntryByData(appl, &e) != 0) return;
    box->entries->remove(e);
    delete e;
}

}  // namespace

ApplScrolledBox::ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int h, int v,
                                 WindowGeometry g, Background b, ColourCode c, int orientation)
    : ApplScrolledBox(parent, cursor, name, h, v, g, b, c, orientation, 1) {}

ApplScrolledBox::ApplScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int h, int v,
                                 WindowGeometry g, Background b, ColourCode c, int orientation,
                                 unsigned char manageNow)
    : ScrolledBox(parent, cursor, name, h, v, g, b, c, orientation, manageNow) {
    // The static cast is sound only for a parent that reports the desk's kind. The strips test
    // owner_ for null before they use it.
    if (parent != nullptr && parent->kind() == kindControlDesk) owner_ = static_cast<ControlDesk*>(parent);
}

ApplScrolledBox::~ApplScrolledBox() {
    // Frees the entries, not the applications they point at. The list is emptied afterwards, so it
    // holds no freed entries when it is deleted itself.
    ObjectLstIter it(entries);
    while (auto* e = static_cast<IconEntry*>(it++)) delete e;
    entries->clearList();
    // The strip base leaves the list to the subclass.
    delete entries;
    entries = nullptr;
}

int ApplScrolledBox::detach(WindowPosition*) { return note("ApplScrolledBox::detach", this), 0; }
int ApplScrolledBox::iconDropped(Widget, XtPointer) { return 0; }
int ApplScrolledBox::iconSelected(Widget, XtPointer) { return 0; }
IconEntry* ApplScrolledBox::makeEntry(ApplShell* appl, ApplScrolledBox*) { return new IconEntry{nullptr, appl}; }
Widget ApplScrolledBox::createIcon(ApplShell*, ApplScrolledBox*) { return nullptr; }
// The status alone carries the answer, 0 for found and 6 for not found. The widget argument is
// never written, as there is no icon to hand out.
int ApplScrolledBox::findIcon(ApplShell* appl, Widget*) { return holds(this, appl) ? 0 : 6; }
bool ApplScrolledBox::contains(ApplShell* appl) { return holds(this, appl); }
bool ApplScrolledBox::hasIcons() { return entries->length() > 0; }
void ApplScrolledBox::removeEntry(Widget, ApplScrolledBox*) {}
// Column and park both inherit this, so a desk that changes its main window leaves two records
// under this one name, told apart by self.
void ApplScrolledBox::setHomeWindow(MainWindow* home) { note("ApplScrolledBox::setHomeWindow", this, home); }
void ApplScrolledBox::selectCallbackFunction(Widget, XtPointer, XtPointer) {}
void ApplScrolledBox::dropCallbackFunction(Widget, XtPointer, XtPointer) {}
void ApplScrolledBox::dragCallbackFunction(Widget, XtPointer, XtPointer) {}

ApplCache::ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int h, int v, WindowGeometry g,
                     Background b, ColourCode c, unsigned char manageNow, int* status)
    : ApplScrolledBox(desk, cursor, name, h, v, g, b, c, stripVertical, manageNow) {
    // Has to be set before addChild, since the desk takes or refuses a child by its kind. The
    // desk's answer goes to the caller through status, which must not be null.
    kind_ = kindApplCache;
    *status = desk->addChild(this);
}

ApplCache::ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int h, int v, WindowGeometry g,
                     Background b, ColourCode c, int* status)
    : ApplCache(desk, cursor, name, h, v, g, b, c, 1, status) {}

ApplCache::~ApplCache() { note("ApplCache::~ApplCache", this); }
int ApplCache::drag(WindowPosition*) { return 0; }
int ApplCache::attach(ZrInterface* target, WindowGeometry) { return note("ApplCache::attach", this, target), 0; }
int ApplCache::kind() { return kindApplCache; }
int ApplCache::iconDropped(Widget, XtPointer) { return 0; }
int ApplCache::iconSelected(Widget, XtPointer) { return 0; }

// Enters the application when it is missing, which switchTo does not do. Unlike add, it neither
// asks the park nor touches the desk's menu.
void ApplCache::makeCurrent(ApplShell* appl) {
    note("ApplCache::makeCurrent", this, appl);
    if (!holds(this, appl)) appendEntry(makeEntry(appl, this));
    current = appl;
}

void ApplCache::switchTo(ApplShell* appl) {
    note("ApplCache::switchTo", this, appl);
    // An application outside the column is ignored, so the current one stays as it was.
    if (holds(this, appl)) current = appl;
}

// Only logged: current does not change, and a test that wants another current application has to
// go through switchTo.
void ApplCache::select(ApplShell* appl) { note("ApplCache::select", this, appl); }

void ApplCache::add(ApplShell* appl) {
    note("ApplCache::add", this, appl);
    // An application belongs to one strip at a time. One that is already here or in the park
    // leaves list, current and menu untouched: with a and b listed and b current, adding a again
    // keeps b current. A missing owner or park counts as not parked.
    if (holds(this, appl) || (owner_ != nullptr && owner_->applPark() != nullptr && owner_->applPark()->contains(appl)))
        return;
    appendEntry(makeEntry(appl, this));
    current = appl;
    // Lets the desk switch on the menu items that need an application, so the first add makes
    // "maximize" and "close" usable.
    if (owner_ != nullptr) owner_->setMenuSensitive(true);
}

void ApplCache::addIfEmpty(ApplShell* appl) {
    note("ApplCache::addIfEmpty", this, appl);
    // On an empty column this leaves two records, one for addIfEmpty and one for add. Tests that
    // count add see both paths.
    if (!hasIcons()) add(appl);
}

void ApplCache::remove(ApplShell* appl) {
    note("ApplCache::remove", this, appl);
    drop(this, appl);
    // Leaves no current application even when others remain; removeAndReselect is the one that
    // picks a successor.
    if (current == appl) current = nullptr;
}

void ApplCache::removeAndReselect(ApplShell* appl) {
    note("ApplCache::removeAndReselect", this, appl);
    drop(this, appl);
    // Relies on drop having run first, so front() is an application that stays. With a and b
    // listed and a current, removing a makes b current; removing b as well gives null. If the
    // removed one was not current, the choice stands.
    if (current == appl) current = hasIcons() ? listed(this).front() : nullptr;
}

void ApplCache::selectNext() {
    note("ApplCache::selectNext", this);
    std::vector<ApplShell*> all = listed(this);
    if (all.size() < 2) return;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == current) {
            // The remainder wraps the last one round to the first: with two entries and index 1
            // current, (1 + 1) % 2 gives 0. A current application that is not listed matches no
            // index and nothing changes.
            current = all[(i + 1) % all.size()];
            return;
        }
}

void ApplCache::selectPrevious() {
    note("ApplCache::selectPrevious", this);
    std::vector<ApplShell*> all = listed(this);
    if (all.size() < 2) return;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == current) {
            // The size is added before 1 is taken off because i is unsigned and would wrap below
            // zero. From index 0 of two, (0 + 2 - 1) % 2 gives 1, the last one.
            current = all[(i + all.size() - 1) % all.size()];
            return;
        }
}

int ApplCache::count() { return entries->length(); }
void ApplCache::layoutIcons() {}
void ApplCache::unmanageIcons() {}

ApplPark::ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int h, int v, WindowGeometry g,
                   Background b, ColourCode c, unsigned char manageNow, int* status)
    : ApplScrolledBox(desk, cursor, name, h, v, g, b, c, stripHorizontal, manageNow) {
    kind_ = kindApplPark;
    *status = desk->addChild(this);
}

ApplPark::ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int h, int v, WindowGeometry g,
                   Background b, ColourCode c, int* status)
    : ApplPark(desk, cursor, name, h, v, g, b, c, 1, status) {}

ApplPark::~ApplPark() { note("ApplPark::~ApplPark", this); }
int ApplPark::kind() { return kindApplPark; }
int ApplPark::iconSelected(Widget, XtPointer) { return 0; }

void ApplPark::park(ApplShell* appl) {
    note("ApplPark::park", this, appl);
    // The counterpart of the check in ApplCache::add: an application still in the column is not
    // parked, so it has to be removed there first.
    if (holds(this, appl) || (owner_ != nullptr && owner_->applCache() != nullptr && owner_->applCache()->contains(appl)))
        return;
    appendEntry(makeEntry(appl, this));
}

void ApplPark::unpark(ApplShell* appl) {
    note("ApplPark::unpark", this, appl);
    drop(this, appl);
}

// This and the next two calls leave a record but do not change the park's entries.
void ApplPark::toggle(ApplShell* appl) { note("ApplPark::toggle", this, appl); }
void ApplPark::addIcon(ApplShell* appl) { note("ApplPark::addIcon", this, appl); }
void ApplPark::removeIcon(ApplShell* appl) { note("ApplPark::removeIcon", this, appl); }
void ApplPark::layoutIcons() {}
void ApplPark::unmanageIcons() {}
