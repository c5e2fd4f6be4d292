// The control desk's park: the desk's applications that stand in shells of
// their own, one icon each, in the order they were parked.
#include "classes/ApplBoxes.h"
#include "classes/ApplShell.h"
#include "classes/ControlDesk.h"

ApplPark::ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                   WindowGeometry geometry, Background background, ColourCode colourCode, int* status)
    : ApplPark(desk, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode, 1, status) {}

ApplPark::ApplPark(ZrInterface* desk, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
                   WindowGeometry geometry, Background background, ColourCode colourCode, unsigned char manageNow,
                   int* status)
    : ApplScrolledBox(desk, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                      stripHorizontal, manageNow) {
    kind_ = kindApplPark;
    int answer = desk != nullptr ? desk->addChild(this) : fwInvalid;
    // Without the desk's consent owner_ is not set here, and park then checks only its own list.
    // The cast requires that desk really is a ControlDesk.
    if (answer == 0) {
        owner_ = static_cast<ControlDesk*>(desk);
        current = nullptr;
    }
    if (status != nullptr) *status = answer;
}

// Parked applications outlive the park: they only stop belonging to a desk.
ApplPark::~ApplPark() {
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++))
        if (ApplShell* appl = liveApplication(entry)) appl->clearEmbedding();
}

int ApplPark::kind() { return kindApplPark; }

// The park has no single shown application: a click raises and shows the chosen one without hiding
// another or pressing an icon.
int ApplPark::iconSelected(Widget icon, XtPointer) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    if (ApplShell* appl = liveApplication(entry)) {
        appl->raise();
        appl->setVisible(true);
    }
    return 0;
}

// Refuses an application that already has an icon here or in the desk's column. ApplCache::add
// makes the matching test from its side before it gives out an icon.
void ApplPark::park(ApplShell* appl) {
    if (contains(appl)) return;
    ApplCache* column = owner_ != nullptr ? owner_->applCache() : nullptr;
    if (column != nullptr && column->contains(appl)) return;
    addIcon(appl);
}

void ApplPark::unpark(ApplShell* appl) {
    if (contains(appl)) removeIcon(appl);
}

// Decides by the park's own list alone and, unlike park, does not ask the column.
void ApplPark::toggle(ApplShell* appl) {
    if (contains(appl))
        removeIcon(appl);
    else
        addIcon(appl);
}

// Does not look for an existing icon; park and toggle test contains first, so that an application
// does not get a second one.
void ApplPark::addIcon(ApplShell* appl) {
    Widget icon = appendIcon(appl);
    // A parked application moves with its own shell, not by its icon.
    XtVaSetValues(icon, "treatDrag", False, nullptr);
}

// The icons are unmanaged before the entry is removed and chained again afterwards, so no
// remaining icon stays attached to the removed one. An application without an icon changes
// nothing.
void ApplPark::removeIcon(ApplShell* appl) {
    Widget icon = nullptr;
    if (!hasIcons() || findIcon(appl, &icon) != 0) return;
    unmanageIcons();
    removeEntry(icon, this);
    layoutIcons();
}

void ApplPark::layoutIcons() { chainAndManage(); }
void ApplPark::unmanageIcons() { unmanageAll(); }
