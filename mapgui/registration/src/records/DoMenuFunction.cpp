// Running a built-in function chosen from a menu: the window it was chosen
// in, then the command its row's argument names; and the handlers of the
// dialog, exit and popup symbol rows.
#include <cstdint>

#include "RowHandlers.h"
#include "classes/DisplayShell.h"
#include "dialogs/OpenDialog.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "registration/MapCommands.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuFunctions.h"
#include "registration/ObjMenuManager.h"
#include "registration/SubMenus.h"
#include "registration/SymbolCommands.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapCallbacks.h"
#include "widgets/SubmapWin.h"

namespace {

// The window whose menu bar holds the widget, else the one whose object menu
// does (the command then acts on the popup symbol's object).
Main_win* windowOf(Widget widget, int* fromPopup) {
    *fromPopup = 0;
    Main_win* window = menumgr != nullptr ? menumgr->findMainWin(widget) : nullptr;
    if (window == nullptr && objmenumgr != nullptr) {
        window = objmenumgr->findMainWin(widget);
        *fromPopup = window != nullptr;
    }
    return window;
}

void refreshMap(Main_win* window) {
    window->setBusy(True, nullptr);
    Map* reopened = RefreshMap(atlas, window);
    if (reopened == nullptr) {
        window->setBusy(False, nullptr);
        return;
    }
    // The reopened map has windows of its own; the one that asked went with
    // the map it showed.
    Submap* root = reopened->rootSubmap();
    SubmapWin* shown = root != nullptr ? root->window() : nullptr;
    Main_win* rootWindow = shown != nullptr ? shown->mainWin() : nullptr;
    if (rootWindow != nullptr)
        rootWindow->setBusy(False, nullptr);
}

void cutOnSubmap(Map* map, Submap* submap, Main_win* window, int fromPopup) {
    window->setBusy(True, nullptr);
    if (_displayShellPtr != nullptr)
        _displayShellPtr->setCommandMainWin(window);
    CutObjects(map, submap, window, scopeThisSubmap, fromPopup);
    // The command may have ended with its window; only a window still
    // recorded as the command's is touched again.
    if (_displayShellPtr == nullptr || _displayShellPtr->commandMainWin() == window)
        window->setBusy(False, nullptr);
}

typedef void (*SubmapCommand)(Map*, Submap*, Main_win*);

const SubmapCommand statusCommands[] = {ShowMarginal,   ShowCritical,     ShowNormal, ShowUnknown,    ShowUnmanaged,
                                        ShowAcknowledged, ShowUser1,      ShowUser2,  ShowUnreachable};
const SubmapCommand sortCommands[] = {SortByLabel, SortByName, SortByAddress,  SortByStatus,   SortByType,
                                      SortNone,    SortByMask, SortByVendor,   SortByLocation, SortByMacAddress};

XtPointer rowArgument(int argument) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(argument)); }

}  // namespace

void DoMenuFunction(Widget widget, int argument, XtPointer) {
    int fromPopup = 0;
    Main_win* window = windowOf(widget, &fromPopup);
    if (window == nullptr)
        return;
    Map* map = window->map();
    Submap* submap = window->submap();
    switch (argument) {
    case cmdRefreshMap: refreshMap(window); break;
    case cmdCloseSnapshot: CloseSnapshot(map); break;
    case cmdCutObjSubmap: cutOnSubmap(map, submap, window, fromPopup); break;
    case cmdCutObj: CutObjects(map, submap, window, scopeAllSubmaps, fromPopup); break;
    case cmdCopyObjSubmap: CopyObjects(map, submap, window, scopeThisSubmap, fromPopup); break;
    case cmdCopyObj: CopyObjects(map, submap, window, scopeAllSubmaps, fromPopup); break;
    case cmdPaste: PasteObjects(map, submap, window); break;
    case cmdDeleteObjSubmap: DeleteObjects(map, submap, window, scopeThisSubmap, fromPopup); break;
    case cmdDeleteObj: DeleteObjects(map, submap, window, scopeAllSubmaps, fromPopup); break;
    case cmdHideObjSubmap: HideObjects(map, submap, window, scopeThisSubmap, fromPopup); break;
    case cmdHideObj: HideObjects(map, submap, window, scopeAllSubmaps, fromPopup); break;
    case cmdDeleteSubmap: DeleteSubmap(map, submap, window, 0); break;
    case cmdSelectHighlighted: SelectHighlighted(map); break;
    case cmdClearHighlights: ClearHighlights(map); break;
    case cmdRedoLayout: RedoLayout(map, submap, window); break;
    case cmdUnhide: UnhideSymbols(map, submap); break;
    case cmdUnhideAll: UnhideSymbols(map, nullptr); break;
    case cmdManageObjects: ManageObjects(map, window, fromPopup); break;
    case cmdUnmanageObjects: UnmManageObjects(map, window, fromPopup); break;
    case cmdAcknowledge: AcknowledgeObjects(map, window, fromPopup); break;
    case cmdUnacknowledge: UnacknowledgeObjects(map, window, fromPopup); break;
    default:
        if (argument >= cmdShowMarginal && argument <= cmdShowUnreachable)
            statusCommands[argument - cmdShowMarginal](map, submap, window);
        else if (argument >= cmdSortLabel && argument <= cmdSortMacAddr)
            sortCommands[argument - cmdSortLabel](map, submap, window);
        break;
    }
}

void dialogRow(Widget widget, int argument, XtPointer) { openDialogByKind(widget, argument, nullptr); }

void exitRow(Widget widget, int argument, XtPointer) {
    int fromPopup = 0;
    confirmExit(widget, argument, windowOf(widget, &fromPopup));
}

void openSymbolRow(Widget w, int argument, XtPointer callData) { OpenSymbol_CB(w, rowArgument(argument), callData); }
void starCenterRow(Widget w, int argument, XtPointer callData) { StarCenter_CB(w, rowArgument(argument), callData); }
void changeSymbolRow(Widget w, int argument, XtPointer callData) {
    ChangeSymbol_CB(w, rowArgument(argument), callData);
}
void describeSymbolRow(Widget w, int argument, XtPointer callData) {
    DescSymbol_CB(w, rowArgument(argument), callData);
}
void deletePopupSymbolRow(Widget w, int argument, XtPointer callData) {
    DeleteSymbol_CB(w, rowArgument(argument), callData);
}
void hidePopupSymbolRow(Widget w, int argument, XtPointer callData) {
    HideSymbol_CB(w, rowArgument(argument), callData);
}
void describeObjectRow(Widget w, int argument, XtPointer callData) {
    DescObject_CB(w, rowArgument(argument), callData);
}
void objectAttributesRow(Widget w, int argument, XtPointer callData) {
    ObjAttributes_CB(w, rowArgument(argument), callData);
}
