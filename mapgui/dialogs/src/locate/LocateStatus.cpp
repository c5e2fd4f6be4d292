// The locate dialog by symbol status: nine status icons to pick one from.
#include <stdint.h>

#include <Xm/Label.h>
#include <Xm/Xm.h>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "LocateSupport.h"
#include "dialogs/Locate.h"
#include "dialogs/ObjectSearch.h"
#include "model/Containers.h"
#include "widgets/Create.h"
#include "widgets/Qzmap.h"

using locatesupport::text;

namespace {

// One icon of the status row: value is both the status it is drawn with and the one searched for,
// x its horizontal place in the 900 wide map, and label its caption.
struct StatusIcon {
    int value;
    int x;
    const char* label;
};
// Not from the catalogue: the status names as the map shows them.
const StatusIcon statusIcons[] = {
    {1, 50, "Unknown"},  {2, 150, "Normal/Up"},   {3, 250, "Marginal"}, {4, 350, "Critical/Down"}, {5, 450, "Unmanaged"},
    {6, 550, "Acknowledge"}, {7, 650, "User1"}, {8, 750, "User2"},   {9, 850, "Unreachable"},
};

void statusPicked(Widget, XtPointer dialog, XtPointer call) {
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (cb == nullptr) return;
    // The handler owns the arrays of a rubber band.
    XtFree(reinterpret_cast<char*>(cb->slots));
    XtFree(reinterpret_cast<char*>(cb->userDatas));
    // The call data outlives this handler's use of the arrays, so the pointers are cleared to keep
    // freed memory from being read. chooseStatus needs only the reason, count, handle and
    // userData.
    cb->slots = nullptr;
    cb->userDatas = nullptr;
    auto* d = static_cast<LocateUsingStatus*>(dialog);
    // A rubber band answers with a box.
    DialogScope scope(d);
    if (!scope.closed()) d->chooseStatus(cb);
}

}  // namespace

LocateUsingStatus::LocateUsingStatus(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(381, "Locate by Status"), "byStatus", m) {
    // No icon is chosen yet; -1 marks that, because handles from 0 up are valid.
    searched = false;
    selectedIcon = -1;
    if (pane() == nullptr) return;
    locatesupport::pushPaneConstraints(true, true);
    dlgargs::push(XmNmarginTop, 8);
    dlgargs::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget instr = CreateLabel(pane(), "instr", text(382, "Select a status state.  Then press \"Apply\" to locate.\n"), 0);
    XtManageChild(instr);

    locatesupport::pushPaneConstraints(true, true);
    dlgargs::push("mapType", 1);
    dlgargs::push("mapRadius", 20);
    dlgargs::push(XmNwidth, 900);
    dlgargs::push(XmNheight, 80);
    statusMap = CreateMapWidget(pane(), "status", 0, 900, 80);
    if (statusMap != nullptr) {
        for (const StatusIcon& s : statusIcons)
            QzmapAddIcon(statusMap, 0, 0, s.x, 30, False, 0, s.value, s.label,
                         reinterpret_cast<XtPointer>(static_cast<intptr_t>(s.value)));
        XtAddCallback(statusMap, "singleSelectionCallback", statusPicked, this);
        XtAddCallback(statusMap, "multipleSelectionCallback", statusPicked, this);
    }
    // The instructions and icon map sit directly in the pane and fill no workForms slot, but they
    // must still come first to appear above the results.
    buildResultsArea();
    show();
}

LocateUsingStatus::~LocateUsingStatus() = default;

// Handles a single pick and a rubber band. Exactly one icon is marked at a time, and its status is
// remembered for locate.
void LocateUsingStatus::chooseStatus(const QzmapSelectCallbackStruct* call) {
    if (call == nullptr) return;
    setMessage("");
    if (call->reason == XmCR_MULTIPLE_SELECT) {
        if (!locatesupport::refuseBand(this, call->count, 383, "Only 1 status state may be selected.")) return;
        // When refuseBand returns true, the earlier choice is dropped as well, so Apply cannot
        // search for a status that is no longer marked.
        if (selectedIcon >= 0) QzmapSetSelected(statusMap, selectedIcon, 0);
        selectedIcon = -1;
        setApplySensitive(false);
    } else if (call->handle >= 0) {
        // The old mark is removed before the new one is set. Picking the same icon again therefore
        // leaves it marked, and clearing searched allows the same status to be searched afresh.
        if (selectedIcon >= 0) QzmapSetSelected(statusMap, selectedIcon, 0);
        selectedIcon = call->handle;
        selectedStatus = static_cast<int>(reinterpret_cast<intptr_t>(call->userData));
        QzmapSetSelected(statusMap, selectedIcon, 1);
        setApplySensitive(true);
        searched = false;
    }
}

void LocateUsingStatus::locate() {
    if (searched || selectedIcon < 0) {
        // The choice was searched already (Apply is off): nothing new to find.
        locatesupport::alreadySearched(this);
        return;
    }
    setBusy(true);
    MapSymbolList* found = locateByStatus(map, selectedStatus);
    // Apply stays off until another pick, so one choice gives one search. The flag also covers a
    // call that arrives while the button is insensitive.
    searched = true;
    setApplySensitive(false);
    showSymbolResults(found);
    // showSymbolResults has copied the ids and texts it needs, so the list is deleted here.
    delete found;
    setBusy(false);
}

Locate* newLocateUsingStatus(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingStatus>(parent, kind, map);
}
