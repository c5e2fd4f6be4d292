// Copy and paste through the map's clipboard. A copy asks no application; a
// paste waits for nothing but refuses while a cut still waits for its
// answers, since the clipboard then holds the previous contents.
#include <X11/Intrinsic.h>

#include "classes/DisplayShell.h"
#include "model/Clipboard.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "registration/SymbolCommands.h"
#include "src/symcmds/SymbolsActedOn.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"

namespace {

// The busy cursor stays a moment so that the operator sees the copy happen;
// by then another command may own the window, and it keeps its cursor.
void copyShown(XtPointer clientData, XtIntervalId*) {
    auto* window = static_cast<Main_win*>(clientData);
    if (_displayShellPtr != nullptr && _displayShellPtr->commandMainWin() == window) symcmds::setBusy(window, false);
}

}  // namespace

void CopyObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup) {
    if (map == nullptr) {
        symcmds::showError(window, symcmds::message(26, "No map currently open."));
        return;
    }
    symcmds::setBusy(window, true);
    if (_displayShellPtr != nullptr) _displayShellPtr->setCommandMainWin(window);
    MapSymbolList* symbols = symcmds::symbolsActedOn(map, submap, window, scope, fromPopup);
    if (symbols != nullptr && map->clipboard() != nullptr) map->clipboard()->copyToClipboard(symbols);
    delete symbols;
    if (app_c != nullptr && window != nullptr && _displayShellPtr != nullptr)
        XtAppAddTimeOut(app_c, 1000, copyShown, window);
    else
        symcmds::setBusy(window, false);
}

void PasteObjects(Map* map, Submap* submap, Main_win* window) {
    if (map == nullptr) {
        symcmds::showError(window, symcmds::message(26, "No map currently open."));
        return;
    }
    if (symcmds::cutWaiting()) {
        symcmds::showError(window, symcmds::message(52, "Unable to paste until cut completes."));
        return;
    }
    if (submap == nullptr) return;
    symcmds::setBusy(window, true);
    submap->paste();
    symcmds::setBusy(window, false);
}
