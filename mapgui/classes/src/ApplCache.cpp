// The control desk's column of embedded applications: one icon each, the
// current application's icon pressed and its window the one shown.
#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/WindowDrag.h"

ApplCache::ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                     WindowGeometry geometry, Background background, ColourCode colourCode, int* status)
    : ApplCache(desk, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode, 1, status) {}

ApplCache::ApplCache(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                     WindowGeometry geometry, Background background, ColourCode colourCode, unsigned char manageNow,
                     int* status)
    : ApplScrolledBox(desk, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      stripVertical, manageNow) {
    // The desk takes the column by its kind.
    int answer = desk != nullptr ? desk->addChild(this) : fwInvalid;
    // During addChild the desk already gets kindApplCache from the kind() override, although kind_
    // is set only after the desk has accepted. On a refusal owner_ is not set here, which is why
    // the methods below test it before use. The cast requires that the window passed as desk
    // really is a ControlDesk.
    if (answer == 0) {
        kind_ = kindApplCache;
        owner_ = static_cast<ControlDesk*>(desk);
        current = nullptr;
    }
    if (status != nullptr) *status = answer;
}

// The applications listed here go with the column; the icons go in the
// strip's destructor.
ApplCache::~ApplCache() {
    // The applications are collected before the first delete, so no deletion can change the icon
    // list under the iterator.
    std::vector<ApplShell*> listed;
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++))
        if (ApplShell* appl = liveApplication(entry)) listed.push_back(appl);
    // Cleared before the deletions, so that nothing called back from them finds a pointer to an
    // application being destroyed.
    current = nullptr;
    droppedApplication_ = nullptr;
    // Liveness is asked again just before each delete, because deleting one application may have
    // taken a later one with it.
    for (ApplShell* appl : listed)
        if (ZrInterface::isLive(appl)) delete appl;
}

int ApplCache::drag(WindowPosition*) { return 0; }
int ApplCache::attach(ZrInterface*, WindowGeometry) { return 0; }
int ApplCache::kind() { return kindApplCache; }

// Makes the clicked icon's application the shown one: the old icon is released, the old window
// hidden, then the new window shown and its icon pressed. callData is not used, so select can pass
// null.
int ApplCache::iconSelected(Widget icon, XtPointer) {
    ApplShell* shown = ZrInterface::isLive(current) ? current : nullptr;
    Widget shownIcon = nullptr;
    // The icon just clicked is left alone, so a click on the current application's icon keeps it
    // pressed and the call ends at the comparison with current below.
    if (shown != nullptr && findIcon(shown, &shownIcon) == 0 && shownIcon != icon) setPressed(shownIcon, false);
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    ApplShell* appl = liveApplication(entry);
    if (appl == nullptr || appl == current) return 0;
    if (shown != nullptr) shown->setVisible(false);
    current = appl;
    appl->setVisible(true);
    setPressed(icon, true);
    return 0;
}

// Hands the drop of an icon to the general drop handling with the column as the dragged window.
int ApplCache::iconDropped(Widget icon, XtPointer callData) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    ApplShell* appl = liveApplication(entry);
    if (appl == nullptr) return 0;
    // Recorded before dropCallback runs, since the drop names only the column as its window and
    // this tells which of its applications is meant.
    droppedApplication_ = appl;
    // Dropped as the column itself: the desktop detaches the application
    // through the column, a framework window takes it from the column.
    ClientType client;
    client.window = this;
    client.shell = _displayShellPtr;
    dropCallback(icon, &client, callData);
    // The drop may have destroyed the application, so it is touched again only if it is still
    // live.
    if (ZrInterface::isLive(appl)) appl->nudgeWindow();
    return 0;
}

// Hides the former application and presses the icon of the new one, but does not show the new
// window; that is left to the caller, unlike in iconSelected and switchTo.
void ApplCache::makeCurrent(ApplShell* appl) {
    if (appl == nullptr) return;
    if (ZrInterface::isLive(current) && current != appl) {
        Widget icon = nullptr;
        if (findIcon(current, &icon) == 0) setPressed(icon, false);
        current->setVisible(false);
    }
    current = appl;
    Widget icon = nullptr;
    // An application without an icon gets one here, which is how add and addIfEmpty put it in the
    // column.
    if (findIcon(appl, &icon) != 0) icon = appendIcon(appl);
    setPressed(icon, true);
}

// Works only when appl has an icon and a live application is current. For the application that is
// already current it hides and shows the window again, where select would change nothing.
void ApplCache::switchTo(ApplShell* appl) {
    Widget icon = nullptr;
    if (findIcon(appl, &icon) != 0 || !ZrInterface::isLive(current)) return;
    Widget shownIcon = nullptr;
    if (findIcon(current, &shownIcon) == 0) setPressed(shownIcon, false);
    current->setVisible(false);
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return;
    current = liveApplication(entry);
    if (current == nullptr) return;
    current->setVisible(true);
    // Every live application in the column is told to watch its shell, not just the two that
    // changed places.
    ObjectLstIter it(entries);
    while (auto* e = static_cast<IconEntry*>(it++))
        if (ApplShell* listed = liveApplication(e)) listed->watchShell();
    setPressed(icon, true);
}

void ApplCache::select(ApplShell* appl) {
    Widget icon = nullptr;
    if (findIcon(appl, &icon) == 0) iconSelected(icon, nullptr);
}

// An application that stands in the park is not given an icon here, so it does not appear in both
// strips, but the menu is still made sensitive.
void ApplCache::add(ApplShell* appl) {
    if (!contains(appl)) {
        ApplPark* park = owner_ != nullptr ? owner_->applPark() : nullptr;
        if (park == nullptr || !park->contains(appl)) makeCurrent(appl);
        if (owner_ != nullptr) owner_->setMenuSensitive(true);
    } else if (count() == 1) {
        if (owner_ != nullptr) owner_->setMenuSensitive(true);
    }
}

void ApplCache::addIfEmpty(ApplShell* appl) {
    if (!hasIcons()) makeCurrent(appl);
}

// Takes out only the icon; current is left as it was. removeAndReselect is the variant that also
// chooses a successor.
void ApplCache::remove(ApplShell* appl) {
    Widget icon = nullptr;
    if (!hasIcons() || findIcon(appl, &icon) != 0) return;
    // All icons are unmanaged before the entry goes and laid out again after it, so that the
    // remaining ones are chained without the removed widget.
    unmanageIcons();
    removeEntry(icon, this);
    layoutIcons();
    if (!hasIcons() && owner_ != nullptr) owner_->setMenuSensitive(true);
}

void ApplCache::removeAndReselect(ApplShell* appl) {
    if (!contains(appl)) return;
    // Noted before the removal for the decision below. With icons A, B, C and B current, removing
    // B makes A current and shows it; removing C leaves B as it is.
    const bool wasCurrent = appl == current;
    remove(appl);
    if (!hasIcons()) {
        current = nullptr;
        return;
    }
    if (!wasCurrent) return;
    auto* first = static_cast<IconEntry*>(entries->getFirst());
    current = liveApplication(first);
    setPressed(first->widget, true);
    if (current != nullptr) current->setVisible(true);
}

// Steps down the column and wraps: with A, B, C, current A selects B and current C selects A. When
// current is null or not listed nothing is selected, whereas selectPrevious then takes the last
// icon.
void ApplCache::selectNext() {
    if (count() < 2) return;
    ObjectLstIter it(entries);
    IconEntry* first = nullptr;
    bool afterCurrent = false;
    while (auto* entry = static_cast<IconEntry*>(it++)) {
        if (first == nullptr) first = entry;
        if (afterCurrent) {
            // The entry's data is cast without a liveness test because select uses it only to find
            // the icon; iconSelected then resolves the application through liveApplication.
            select(static_cast<ApplShell*>(entry->data));
            return;
        }
        afterCurrent = current != nullptr && entry->data == current;
    }
    // The current one was last: round to the first.
    if (afterCurrent) select(static_cast<ApplShell*>(first->data));
}

void ApplCache::selectPrevious() {
    if (count() < 2) return;
    ObjectLstIter it(entries);
    IconEntry* previous = nullptr;
    while (auto* entry = static_cast<IconEntry*>(it++)) {
        // With A, B, C and C current, previous is B here. With A current, previous is still null
        // and the loop ends, so the last icon, C, is selected.
        if (current != nullptr && entry->data == current) {
            if (previous != nullptr) {
                select(static_cast<ApplShell*>(previous->data));
                return;
            }
            break;
        }
        previous = entry;
    }
    // First or not in the column: round to the last.
    select(static_cast<ApplShell*>(static_cast<IconEntry*>(entries->getLast())->data));
}

int ApplCache::count() { return entries != nullptr ? entries->length() : 0; }

void ApplCache::layoutIcons() { chainAndManage(); }
void ApplCache::unmanageIcons() { unmanageAll(); }
