// Finding the view behind a sub-menu, and the quiet state setters its
// callbacks use.
#include "SubMenuView.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ZrInterface.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/ModelTypes.h"
#include "model/Snapshot.h"
#include "model/Submap.h"

namespace submenus {

namespace {

XtPointer userDataOf(Widget widget) {
    if (widget == nullptr) return nullptr;
    XtPointer data = nullptr;
    XtVaGetValues(widget, XmNuserData, &data, nullptr);
    return data;
}

// The framework window of that widget among the display shell's top-level
// windows; the widget is only compared, never read: the window it belonged
// to may be gone.
MainWindow* frameworkWindowOf(Widget windowWidget) {
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr || windowWidget == nullptr) return nullptr;
    MainWindow* main = shell->mainWindow();
    if (main != nullptr && ZrInterface::isLive(main) && main->widget() == windowWidget) return main;
    for (void* s : DisplayShell::elementsOf(shell->children())) {
        auto* top = static_cast<ZrInterface*>(s);
        if (!ZrInterface::isLive(top) || top->kind() != kindShell) continue;
        for (void* c : DisplayShell::elementsOf(static_cast<Relative*>(top)->children())) {
            auto* child = static_cast<ZrInterface*>(c);
            if (!ZrInterface::isLive(child) || child->kind() != kindMainWindow) continue;
            if (child->widget() == windowWidget) return static_cast<MainWindow*>(child);
        }
    }
    return nullptr;
}

}  // namespace

OnOffToggles* onOffRecord(Widget widget) { return static_cast<OnOffToggles*>(userDataOf(widget)); }

ToggleSet* toggleSetRecord(Widget widget) { return static_cast<ToggleSet*>(userDataOf(widget)); }

Main_win* viewIn(Widget windowWidget) {
    MainWindow* window = frameworkWindowOf(windowWidget);
    return window != nullptr ? MainWindow::activeMainWin(window) : nullptr;
}

const char* mapNameOf(Map* map) {
    const char* name = map != nullptr ? map->name() : nullptr;
    return name != nullptr ? name : "";
}

bool mapStillOpen(Map* map, const char* name) {
    // Another map opened at the same address is not the one asked about.
    return atlas != nullptr && atlas->isOpen(map) &&
           std::strcmp(mapNameOf(map), name != nullptr ? name : "") == 0;
}

KeySym mnemonicOf(const char* text) {
    if (text == nullptr || *text == '\0') return NoSymbol;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    mblen(nullptr, 0);
    if (mblen(text, MB_CUR_MAX) == 2) return (static_cast<KeySym>(bytes[0]) << 8) | bytes[1];
    return bytes[0];
}

void noteOpening(int* openings, Widget pulldown) {
    if (*openings != 0) return;
    ++*openings;
    ResetSubMenuPosition(pulldown);
}

void setToggle(Widget toggle, bool set) {
    if (toggle != nullptr) XmToggleButtonSetState(toggle, set ? True : False, False);
}

void setSensitive(Widget toggle, bool sensitive) {
    if (toggle != nullptr) XtSetSensitive(toggle, sensitive ? True : False);
}

void setPair(OnOffToggles* record, bool on) {
    setToggle(record->on, on);
    setToggle(record->off, !on);
}

void setPairSensitive(OnOffToggles* record, bool sensitive) {
    setSensitive(record->on, sensitive);
    setSensitive(record->off, sensitive);
}

int indexIn(const ToggleSet* record, Widget toggle) {
    if (toggle == nullptr) return -1;
    for (int i = 0; i < toggleSetSize; ++i)
        if (record->toggles[i] == toggle) return i;
    return -1;
}

const int filterStatuses[toggleSetSize] = {statusMarginal,     statusCritical, statusNormal,
                                           statusUnknown,      statusUnmanaged, statusAcknowledged,
                                           statusUser1,        statusUser2,    statusUnreachable};

const int sortMenuOrders[toggleSetSize] = {sortNone,   sortByLabel, sortByName,   sortByAddress, sortByStatus,
                                           sortByType, sortByMask,  sortByVendor, sortByLocation};

bool classShown(Submap* submap, int status) {
    switch (status) {
    case statusMarginal: return submap->isMarginalShown() != 0;
    case statusCritical: return submap->isCriticalShown() != 0;
    case statusNormal: return submap->isNormalShown() != 0;
    case statusUnknown: return submap->isUnknownShown() != 0;
    case statusUnmanaged: return submap->isUnmanagedShown() != 0;
    case statusAcknowledged: return submap->isAcknowledgedShown() != 0;
    case statusUser1: return submap->isUser1Shown() != 0;
    case statusUser2: return submap->isUser2Shown() != 0;
    case statusUnreachable: return submap->isUnreachableShown() != 0;
    default: return true;
    }
}

void switchClass(Submap* submap, int status) { submap->showStatus(status, !classShown(submap, status), true); }

}  // namespace submenus
