// The handler of the dialog entries of the built-in functions: finds the
// window a menu item or the symbol popup was chosen for and opens the dialog
// its kind names, over the window's map, submap or popup symbol.
#include "dialogs/OpenDialog.h"

#include <X11/IntrinsicP.h>
#include <Xm/Xm.h>

#include "../DialogArgs.h"
#include "dialogs/AvailMaps.h"
#include "dialogs/Dialog.h"
#include "dialogs/HelpDialogs.h"
#include "dialogs/Legend.h"
#include "dialogs/Locate.h"
#include "dialogs/MapDesc.h"
#include "dialogs/SaveMapAs.h"
#include "dialogs/Snapshots.h"
#include "dialogs/SubmapList.h"
#include "model/Globals.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/AddIcon.h"
#include "objdialogs/ChangeType.h"
#include "objdialogs/Describe.h"
#include "objdialogs/Hidden.h"
#include "objdialogs/SelectedObjectsBox.h"
#include "objdialogs/SubmapDesc.h"
#include "objdialogs/SymbolDescribe.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "widgets/MainWin.h"

namespace {

// What a dialog is opened over.
struct Target {
    int kind;
    Main_win* window;
    Map* map;
    Submap* submap;
    MapSymbol* symbol;
};

// What a row needs of the window before its dialog can open: a dialog about
// the map, the submap or the popup symbol has nothing to show without it
// (the symbol popup reaches here without the menus' greying).
enum Needs { needsNothing = 0, needsMap = 1, needsSubmap = 2, needsSymbol = 4 };

struct Row {
    int kind;
    int needs;
    bool busy;  // the window shows its busy cursor while the dialog opens
    void (*open)(const Target&);
};

const Row rows[] = {
    {dialogNewMap, needsNothing, false, [](const Target& t) { showNewMap(dialogShell, t.kind); }},
    {dialogAvailMaps, needsNothing, false, [](const Target&) { showAvailableMaps(dialogShell); }},
    {dialogSaveMap, needsMap, false, [](const Target& t) { showSaveMapAs(dialogShell, t.map); }},
    {dialogMapDesc, needsMap, true, [](const Target& t) { showMapDescription(dialogShell, t.kind, t.map); }},
    {dialogCreateSnap, needsMap, false, [](const Target& t) { showCreateSnapshot(dialogShell, t.map); }},
    {dialogAvailSnaps, needsMap, false, [](const Target& t) { showAvailableSnapshots(dialogShell, t.map); }},
    {dialogSnapDesc, needsMap, true, [](const Target& t) { DescSnap(dialogShell, t.kind, t.map); }},
    {dialogAddObj, needsNothing, false, [](const Target& t) { AddIcon::open(dialogShell, t.kind); }},
    {dialogAddConn, needsNothing, false, [](const Target& t) { AddConn::create(dialogShell, t.kind); }},
    {dialogChangeIcon, needsSymbol, false,
     [](const Target& t) { ChangeType::changeIconType(dialogShell, t.kind, t.symbol); }},
    {dialogChangeConn, needsNothing, false, [](const Target&) { ChangeType::refuseConnection(); }},
    {dialogSymDesc, needsSymbol, false,
     [](const Target& t) { SymbolDescribe::describeSymbol(dialogShell, t.kind, t.symbol); }},
    {dialogObjDesc, needsMap, false, [](const Target& t) { Describe::describeSelected(t.window, t.map); }},
    {dialogNewSubmap, needsMap, false, [](const Target& t) { SubmapDesc::createSubmap(dialogShell, t.kind, t.map); }},
    {dialogListSubmaps, needsMap, true, [](const Target& t) { showSubmapList(dialogShell, t.map); }},
    {dialogSubmapDesc, needsSubmap, true,
     [](const Target& t) { SubmapDesc::describeSubmap(dialogShell, t.kind, t.submap); }},
    {dialogSelObjs, needsMap, false, [](const Target& t) { SelectedObjectsBox::open(dialogShell, t.map, t.window); }},
    {dialogLocateName, needsMap, false, [](const Target& t) { newLocateUsingName(dialogShell, t.kind, t.map); }},
    {dialogLocateType, needsMap, false, [](const Target& t) { newLocateUsingType(dialogShell, t.kind, t.map); }},
    {dialogLocateComment, needsMap, false,
     [](const Target& t) { newLocateUsingComment(dialogShell, t.kind, t.map); }},
    {dialogLocateStatus, needsMap, false, [](const Target& t) { newLocateUsingStatus(dialogShell, t.kind, t.map); }},
    {dialogLocateAttr, needsMap, false,
     [](const Target& t) { newLocateUsingAttribute(dialogShell, t.kind, t.map); }},
    {dialogLocateLabel, needsMap, false, [](const Target& t) { newLocateUsingLabel(dialogShell, t.kind, t.map); }},
    {dialogLegend, needsNothing, false, [](const Target&) { showLegend(dialogShell); }},
    {dialogOnVersion, needsNothing, false, [](const Target&) { showOnVersionBox(dialogShell); }},
    {dialogAppIndex, needsNothing, false, [](const Target&) { showAppIndexBox(dialogShell); }},
    // The submaps of the map, like "list_submaps".
    {dialogShowSubmaps, needsMap, true, [](const Target& t) { showSubmapList(dialogShell, t.map); }},
    // Only the map: a window without a submap still reaches the dialog,
    // which tells the operator that no submap is open.
    {dialogListHidden, needsMap, true, [](const Target& t) { Hidden::open(dialogShell, t.map, t.submap); }},
};

const Row* rowOf(int kind) {
    for (const Row& row : rows)
        if (row.kind == kind) return &row;
    return nullptr;
}

bool hasWhatItNeeds(const Row& row, const Target& t) {
    if ((row.needs & needsMap) != 0 && t.map == nullptr) return false;
    if ((row.needs & needsSubmap) != 0 && t.submap == nullptr) return false;
    if ((row.needs & needsSymbol) != 0 && t.symbol == nullptr) return false;
    return true;
}

// A menu item's window: the menu bar's, else the symbol popup's.
Main_win* windowOf(Widget widget) {
    if (menumgr != nullptr) {
        if (Main_win* window = menumgr->findMainWin(widget)) return window;
    }
    return objmenumgr != nullptr ? objmenumgr->findMainWin(widget) : nullptr;
}

// An opening can close the map and take the window with it, directly or in
// the nested event loop of a message box; the window's map widget is
// destroyed with it, so the window is not touched again once that widget is
// gone or on its way (its destruction waits for the outer dispatch to end).
class WindowWatch {
public:
    explicit WindowWatch(Widget mapWidget) : widget_(mapWidget) {
        if (widget_ != nullptr) XtAddCallback(widget_, XmNdestroyCallback, gone, this);
    }
    ~WindowWatch() {
        if (widget_ != nullptr) XtRemoveCallback(widget_, XmNdestroyCallback, gone, this);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    bool alive() const { return widget_ != nullptr ? !widget_->core.being_destroyed : alive_; }

private:
    static void gone(Widget, XtPointer clientData, XtPointer) {
        auto* self = static_cast<WindowWatch*>(clientData);
        self->alive_ = false;
        self->widget_ = nullptr;
    }
    Widget widget_;
    bool alive_ = true;
};

}  // namespace

void openDialogByKind(Widget widget, int kind, Main_win* window) {
    if (dlgargs::unattended()) return;
    Main_win* win = widget != nullptr ? windowOf(widget) : window;
    if (win == nullptr) return;
    Target target{kind, win, nullptr, nullptr, nullptr};
    target.submap = win->submap();
    target.map = win->map();
    target.symbol = win->popupSymbol();
    currentMainWindowWidget = win->mapWidget();
    const Row* row = rowOf(kind);
    if (row != nullptr && hasWhatItNeeds(*row, target)) {
        if (!row->busy) {
            row->open(target);
        } else {
            WindowWatch watch(currentMainWindowWidget);
            win->setBusy(True, nullptr);
            row->open(target);
            if (watch.alive()) win->setBusy(False, nullptr);
        }
    }
    currentMainWindowWidget = nullptr;
}
